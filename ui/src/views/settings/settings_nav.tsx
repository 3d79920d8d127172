// The list of settings sections; the current one is marked for the eye and for screen readers.
import { settingsSections, type SettingsSection } from "../../settings/settings_sections";
import type { Texts } from "../../texts/texts_en";
import { SettingsIcon } from "./settings_icons";

interface Props {
  current: SettingsSection;
  labels: Texts["settingsSections"];
  onSelect(section: SettingsSection): void;
}

export function SettingsNav({ current, labels, onSelect }: Props) {
  return (
    <nav class="settings-nav" aria-label="Settings sections">
      {settingsSections.map((section) => (
        <button
          key={section}
          type="button"
          class={section === current ? "is-selected" : undefined}
          aria-current={section === current ? "page" : undefined}
          onClick={() => onSelect(section)}
        >
          <SettingsIcon name={section} />
          {labels[section]}
        </button>
      ))}
    </nav>
  );
}
