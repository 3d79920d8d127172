// The permissions the workflows need, with the status the native side reports for each. Statuses
// that ask the user to act offer the system settings through the shell, which reports the outcome.
import type { PermissionStatuses } from "../../bridge/native_types";
import { permissionRowView, permissionTargets, type PermissionTarget } from "../../settings/permission_rows";
import type { Texts } from "../../texts/texts_en";
import { SettingsIcon } from "./settings_icons";

interface Props {
  copy: Texts["settingsText"]["permissions"];
  statuses: Partial<PermissionStatuses> | null;
  onOpenSettings(target: PermissionTarget): void;
  onRefresh(): void;
}

const icons = { microphone: "mic", accessibility: "keyboard", pasteAutomation: "paste" } as const;

export function PermissionList({ copy, statuses, onOpenSettings, onRefresh }: Props) {
  return (
    <>
      <ul class="permission-list">
        {permissionTargets.map((target) => {
          const row = copy[target];
          const view = permissionRowView(target, statuses, copy.status);
          return (
            <li key={target} class="permission-item">
              <SettingsIcon name={icons[target]} />
              <div>
                <strong class="permission-label">{row.label}</strong>
                <p class="permission-description">{row.description}</p>
                <p class="permission-detail">{view.detail}</p>
              </div>
              <div class="permission-action">
                <span class={`permission-status permission-status--${view.tone}`}>{view.label}</span>
                {view.action && (
                  <button type="button" aria-label={`${copy.openSettings}: ${row.label}`} onClick={() => onOpenSettings(target)}>
                    {copy.openSettings}
                  </button>
                )}
              </div>
            </li>
          );
        })}
      </ul>
      <button type="button" onClick={onRefresh}>
        {copy.refresh}
      </button>
    </>
  );
}
