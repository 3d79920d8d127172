// The Settings view as the shell hosts it: takes the shell's state and callbacks and hands them to
// the sections. Switching usage statistics goes through the statistics module (nothing is sent,
// queued or kept while they are off); permission pages are opened here and reported in the shell's
// status line.
import type { ComponentChildren } from "preact";
import { analyticsEmitter, storedAnalyticsSettings } from "../analytics/analytics_instance";
import { setUsageStatsEnabled } from "../analytics/usage_stats_switch";
import type { ModelStateHandle } from "../app/use_model_state";
import { openPermissionSettings } from "../bridge/commands";
import type { HardwareProfile, PermissionStatuses, QuirenStatus } from "../bridge/native_types";
import type { ShortcutProbeResult } from "../hotkeys/hotkey_registrar";
import type { TranscriptionModeStore } from "../mode/transcription_mode";
import { engineStatusLabel } from "../models/model_names";
import { openPermissionSettingsLine } from "../settings/permission_rows";
import type { SettingsSection } from "../settings/settings_sections";
import type { AppSettings } from "../settings/settings_store";
import type { Texts } from "../texts/display_languages";
import { SettingsLayout } from "./settings/settings_layout";
import { runningPlatform } from "../bridge/running_platform";

export { settingsSections, type SettingsSection } from "../settings/settings_sections";

export interface SettingsViewProps {
  texts: Texts;
  requestedSection: SettingsSection | null;
  onSectionChange(section: SettingsSection): void;
  settings: AppSettings;
  change(patch: Partial<AppSettings>): void;
  probeShortcut(shortcut: string): Promise<ShortcutProbeResult>;
  modelState: ModelStateHandle;
  version: string;
  modeStore: TranscriptionModeStore;
  engineStatus: QuirenStatus;
  profile: HardwareProfile | null;
  permissions: Partial<PermissionStatuses>;
  setStatusMessage(text: string): void;
  refreshNativeState(): void;
  // The version and updates block, shown in the privacy section.
  updates?: ComponentChildren;
}

export function SettingsView(p: SettingsViewProps) {
  const { engineStatus: status } = p;
  return (
    <SettingsLayout
      settings={p.settings}
      texts={p.texts}
      requestedSection={p.requestedSection}
      onSectionChange={p.onSectionChange}
      onChange={p.change}
      modeStore={p.modeStore}
      modelState={p.modelState}
      engineLabel={engineStatusLabel(status.backend, status.accelerationStatus, status.backendLabel, p.texts.workbench)}
      engineMessage={status.message}
      platform={runningPlatform()}
      version={p.version}
      probeShortcut={p.probeShortcut}
      permissions={p.permissions}
      onHistoryRetention={(historyRetention) => p.change({ historyRetention })}
      onUsageStats={(enabled) => {
        p.change({ anonymousUsageStatsEnabled: enabled });
        void setUsageStatsEnabled(enabled, analyticsEmitter(), storedAnalyticsSettings);
      }}
      onOpenPermissionSettings={(target) => void openPermissionSettingsLine(target, openPermissionSettings).then(p.setStatusMessage)}
      onRefreshNativeState={p.refreshNativeState}
      updates={p.updates}
    />
  );
}
