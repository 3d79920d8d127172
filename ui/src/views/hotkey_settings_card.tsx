// The two shortcuts and how the dictation shortcut is used, until the settings view hosts them.
import type { ShortcutProbeResult } from "../hotkeys/hotkey_registrar";
import type { Hotkeys } from "../hotkeys/shortcut_text";
import { HotkeyField } from "./hotkey_field";

interface Props {
  hotkeys: Hotkeys;
  onChange(hotkeys: Hotkeys): void;
  probeShortcut(shortcut: string): Promise<ShortcutProbeResult>;
}

export function HotkeySettingsCard({ hotkeys, onChange, probeShortcut }: Props) {
  return (
    <section class="app-card hotkey-settings" aria-label="Hotkeys">
      <h2>Hotkeys</h2>
      <HotkeyField
        label="Dictation"
        value={hotkeys.dictation}
        reservedShortcuts={[hotkeys.pasteLast]}
        onChange={(dictation) => onChange({ ...hotkeys, dictation })}
        probeShortcut={probeShortcut}
      />
      <HotkeyField
        label="Paste Last"
        value={hotkeys.pasteLast}
        reservedShortcuts={[hotkeys.dictation]}
        onChange={(pasteLast) => onChange({ ...hotkeys, pasteLast })}
        probeShortcut={probeShortcut}
      />
      <label class="hotkey-mode">
        <input
          type="checkbox"
          checked={hotkeys.activationMode === "hold"}
          onChange={(e) => onChange({ ...hotkeys, activationMode: (e.currentTarget as HTMLInputElement).checked ? "hold" : "toggle" })}
        />{" "}
        Hold to talk
      </label>
    </section>
  );
}
