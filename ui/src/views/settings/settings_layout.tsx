// The settings view's body: the section list and the current section. The section starts at the one
// the shell asks for, follows its later requests, and every change is reported back. The data
// locations are read once when the view opens; until they arrive the platform's standard folders show.
import type { ComponentChildren } from "preact";
import { useEffect, useMemo, useState } from "preact/hooks";
import type { ModelStateHandle } from "../../app/use_model_state";
import { dataLocations } from "../../bridge/commands";
import { isDesktopRuntime } from "../../bridge/native_bridge";
import type { PermissionStatuses } from "../../bridge/native_types";
import type { ShortcutProbeResult } from "../../hotkeys/hotkey_registrar";
import { normalizeHotkeys } from "../../hotkeys/shortcut_text";
import type { TranscriptionModeStore } from "../../mode/transcription_mode";
import {
  defaultDataLocations,
  reportedDataLocations,
  shownDataLocations,
  type DataLocationPaths,
} from "../../settings/data_locations_view";
import type { PermissionTarget } from "../../settings/permission_rows";
import { serviceHosts } from "../../settings/service_hosts";
import { openingSection, type SettingsSection } from "../../settings/settings_sections";
import type { AppSettings } from "../../settings/settings_store";
import type { Texts } from "../../texts/texts_en";
import "../../styles/settings.css";
import { CompanionSection } from "./companion_section";
import { EngineSection } from "./engine_section";
import { GeneralSection } from "./general_section";
import { HotkeysSection } from "./hotkeys_section";
import { PrivacySection } from "./privacy_section";
import { SettingsNav } from "./settings_nav";
import { SettingsPanel } from "./settings_panel";

export interface SettingsLayoutProps {
  settings: AppSettings;
  texts: Texts;
  requestedSection?: string | null;
  onSectionChange?(section: SettingsSection): void;
  onChange(patch: Partial<AppSettings>): void;
  modeStore: TranscriptionModeStore;
  modelState: ModelStateHandle;
  engineLabel: string;
  engineMessage: string;
  platform: string | null;
  version: string;
  probeShortcut(shortcut: string): Promise<ShortcutProbeResult>;
  permissions: Partial<PermissionStatuses> | null;
  onHistoryRetention(retention: AppSettings["historyRetention"]): void;
  onUsageStats(enabled: boolean): void;
  onOpenPermissionSettings(target: PermissionTarget): void;
  onRefreshNativeState(): void;
  updates?: ComponentChildren;
}

function useDataLocations(): Partial<DataLocationPaths> | null {
  const [reported, setReported] = useState<Partial<DataLocationPaths> | null>(null);
  useEffect(() => {
    let live = true;
    dataLocations().then(
      (answer) => live && setReported(reportedDataLocations(answer)),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);
  return reported;
}

export function SettingsLayout(p: SettingsLayoutProps) {
  const [section, setSection] = useState<SettingsSection>(() => openingSection(p.requestedSection));
  const reported = useDataLocations();
  const hosts = useMemo(serviceHosts, []);
  const desktop = isDesktopRuntime();
  const go = (next: SettingsSection) => {
    setSection(next);
    p.onSectionChange?.(next);
  };
  useEffect(() => {
    if (p.requestedSection) go(openingSection(p.requestedSection));
  }, [p.requestedSection]);
  useEffect(() => p.onSectionChange?.(section), []);

  const { texts } = p;
  const dataPaths = shownDataLocations(defaultDataLocations(p.platform, __PARLUNE_IDENTIFIER__), reported);
  return (
    <div class="settings-layout">
      <SettingsNav current={section} labels={texts.settingsSections} onSelect={go} />
      <div class="settings-content">
        <SettingsPanel section={section} title={texts.settingsSections[section]}>
          {section === "engine" && (
            <EngineSection
              settings={p.settings}
              texts={texts}
              desktop={desktop}
              modeStore={p.modeStore}
              modelState={p.modelState}
              engineLabel={p.engineLabel}
              engineMessage={p.engineMessage}
              onChange={p.onChange}
              onOpenPrivacy={() => go("privacy")}
            />
          )}
          {section === "appearance" && (
            <GeneralSection settings={p.settings} texts={texts} desktop={desktop} platform={p.platform} onChange={p.onChange} />
          )}
          {section === "hotkeys" && (
            <HotkeysSection
              hotkeys={p.settings.hotkeys}
              onChange={(hotkeys) => p.onChange({ hotkeys: normalizeHotkeys(hotkeys) })}
              probeShortcut={p.probeShortcut}
            />
          )}
          {section === "companion" && <CompanionSection settings={p.settings} onChange={p.onChange} />}
          {section === "privacy" && (
            <PrivacySection
              settings={p.settings}
              texts={texts}
              modeStore={p.modeStore}
              hosts={hosts}
              dataPaths={dataPaths}
              dataReported={reported !== null}
              permissions={p.permissions}
              platform={p.platform}
              version={p.version}
              updates={p.updates}
              onHistoryRetention={p.onHistoryRetention}
              onUsageStats={p.onUsageStats}
              onOpenPermissionSettings={p.onOpenPermissionSettings}
              onRefreshNativeState={p.onRefreshNativeState}
            />
          )}
        </SettingsPanel>
      </div>
    </div>
  );
}
