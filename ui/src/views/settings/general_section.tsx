// Settings › General: start at login (desktop only), the display language and the appearance.
import { useId } from "preact/hooks";
import { loadSettings, saveSettings, type AppSettings } from "../../settings/settings_store";
import { displayLanguageNames, displayLocales, type DisplayLocale, type Texts } from "../../texts/display_languages";
import { LaunchAtLoginPanel } from "./launch_at_login_panel";

interface Props {
  settings: AppSettings;
  texts: Texts;
  desktop: boolean;
  platform: string | null;
  onChange(patch: Partial<AppSettings>): void;
}

// The pending flag belongs to the launch-at-login module, which writes it straight to storage.
function clearPendingLaunchAtLogin(): void {
  saveSettings({ ...loadSettings(), launchAtLoginPending: false });
}

export function GeneralSection({ settings, texts, desktop, platform, onChange }: Props) {
  const look = texts.appearanceSettings;
  const modes = [
    { id: "glass-light", title: look.liquidGlass, line: look.liquidGlassDescription, swatch: "glass" },
    { id: "dark", title: look.midnight, line: look.midnightDescription, swatch: "dark" },
  ] as const;
  const id = useId();
  return (
    <>
      {desktop && (
        <LaunchAtLoginPanel platform={platform} copy={texts.launchAtLogin} clearPending={clearPendingLaunchAtLogin} />
      )}
      <div class="display-language-panel">
        <strong>{texts.settingsDisplayTitle}</strong>
        <p class="advanced-description">{texts.settingsDisplayDescription}</p>
        <select
          class="display-language"
          aria-label={texts.displayLanguage}
          value={settings.displayLocale}
          onChange={(e) => onChange({ displayLocale: (e.currentTarget as HTMLSelectElement).value as DisplayLocale })}
        >
          {displayLocales.map((code) => (
            <option key={code} value={code}>
              {displayLanguageNames[code]}
            </option>
          ))}
        </select>
      </div>
      <h3 class="settings-subheading">{look.title}</h3>
      <div class="appearance-mode-picker" role="radiogroup" aria-label="Interface appearance mode">
        {modes.map((mode) => (
          <label key={mode.id}>
            <input
              type="radio"
              name="appearance-mode"
              checked={settings.appearanceMode === mode.id}
              onChange={() => onChange({ appearanceMode: mode.id })}
              aria-labelledby={`${id}-${mode.id}`}
              aria-describedby={`${id}-${mode.id}-line`}
            />
            <span class={`appearance-mode-swatch appearance-mode-swatch--${mode.swatch}`} aria-hidden="true" />
            <strong id={`${id}-${mode.id}`}>{mode.title}</strong>
            <span id={`${id}-${mode.id}-line`}>{mode.line}</span>
          </label>
        ))}
      </div>
    </>
  );
}
