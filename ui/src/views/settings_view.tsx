// The Settings view: a list of sections and the current section's panels. It opens on the section
// the shell asks for (else Engine), follows later requests, and reports every switch back.
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";
import type { ModelStateHandle } from "../app/use_model_state";
import type { PermissionStatuses } from "../bridge/native_types";
import type { ShortcutProbeResult } from "../hotkeys/hotkey_registrar";
import { normalizeHotkeys } from "../hotkeys/shortcut_text";
import type { AppSettings } from "../settings/settings_store";
import { displayLanguageNames, displayLocales, type DisplayLocale, type Texts } from "../texts/display_languages";
import { HotkeySettingsCard } from "./hotkey_settings_card";
import { ModelManager } from "./model_manager";

export const settingsSections = ["engine", "appearance", "hotkeys", "companion", "privacy"] as const;
export type SettingsSection = (typeof settingsSections)[number];

export interface SettingsViewProps {
  texts: Texts;
  requestedSection: SettingsSection | null;
  onSectionChange(section: SettingsSection): void;
  settings: AppSettings;
  change(patch: Partial<AppSettings>): void;
  probeShortcut(shortcut: string): Promise<ShortcutProbeResult>;
  modelState: ModelStateHandle;
  // The last permission read (every status missing until one arrives), and the refresh that reads it.
  permissions: Partial<PermissionStatuses>;
  refreshNativeState(): Promise<void>;
  version: string;
  // The version and updates block, shown in the privacy section.
  updates?: ComponentChildren;
}

export function SettingsView(p: SettingsViewProps) {
  const [section, setSection] = useState<SettingsSection>(p.requestedSection ?? "engine");
  useEffect(() => {
    if (p.requestedSection) setSection(p.requestedSection);
  }, [p.requestedSection]);
  useEffect(() => p.onSectionChange(section), [section]);
  const { texts, settings, change } = p;
  return (
    <div class="settings-layout">
      <nav class="settings-nav" aria-label="Settings sections">
        {settingsSections.map((id) => (
          <button key={id} type="button" class={id === section ? "is-selected" : undefined} aria-current={id === section ? "true" : undefined} onClick={() => setSection(id)}>
            {texts.settingsSections[id]}
          </button>
        ))}
      </nav>
      <div class="settings-content">
        {section === "privacy" && p.updates}
        {section === "engine" && settings.transcriptionMode === "local" && <ModelManager {...p.modelState} />}
        {section === "hotkeys" && (
          <HotkeySettingsCard hotkeys={settings.hotkeys} onChange={(h) => change({ hotkeys: normalizeHotkeys(h) })} probeShortcut={p.probeShortcut} />
        )}
        {section === "appearance" && (
          <>
            <section class="app-card" aria-label={texts.appearanceSettings.title}>
              <h2>{texts.appearanceSettings.title}</h2>
              <div class="theme-choice">
                <button
                  type="button"
                  aria-pressed={settings.appearanceMode === "glass-light"}
                  title={texts.appearanceSettings.liquidGlassDescription}
                  onClick={() => change({ appearanceMode: "glass-light" })}
                >
                  {texts.appearanceSettings.liquidGlass}
                </button>
                <button
                  type="button"
                  aria-pressed={settings.appearanceMode === "dark"}
                  title={texts.appearanceSettings.midnightDescription}
                  onClick={() => change({ appearanceMode: "dark" })}
                >
                  {texts.appearanceSettings.midnight}
                </button>
              </div>
            </section>
            <section class="app-card" aria-label={texts.displayLanguage}>
              <h2>{texts.settingsDisplayTitle}</h2>
              <p class="app-muted">{texts.displayLanguageDescription}</p>
              <select
                class="display-language"
                value={settings.displayLocale}
                onChange={(e) => change({ displayLocale: (e.currentTarget as HTMLSelectElement).value as DisplayLocale })}
              >
                {displayLocales.map((code) => (
                  <option key={code} value={code}>
                    {displayLanguageNames[code]}
                  </option>
                ))}
              </select>
            </section>
            <p class="app-muted">Parlune {p.version}</p>
          </>
        )}
      </div>
    </div>
  );
}
