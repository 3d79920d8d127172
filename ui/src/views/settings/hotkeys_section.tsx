// Settings › Hotkeys: the two shortcuts, each keeping the other one reserved, and how the dictation
// shortcut starts and stops. The shortcuts are normalised by the caller before they are stored.
import type { ShortcutProbeResult } from "../../hotkeys/hotkey_registrar";
import type { Hotkeys } from "../../hotkeys/shortcut_text";
import { HotkeyField } from "../hotkey_field";

interface Props {
  hotkeys: Hotkeys;
  onChange(hotkeys: Hotkeys): void;
  probeShortcut(shortcut: string): Promise<ShortcutProbeResult>;
}

export function HotkeysSection({ hotkeys, onChange, probeShortcut }: Props) {
  return (
    <div class="hotkey-grid">
      <HotkeyField
        label="Dictation"
        purpose="dictation hotkey"
        value={hotkeys.dictation}
        reservedShortcuts={[hotkeys.pasteLast]}
        onChange={(dictation) => onChange({ ...hotkeys, dictation })}
        probeShortcut={probeShortcut}
      />
      <HotkeyField
        label="Paste Last"
        purpose="paste-last hotkey"
        value={hotkeys.pasteLast}
        reservedShortcuts={[hotkeys.dictation]}
        onChange={(pasteLast) => onChange({ ...hotkeys, pasteLast })}
        probeShortcut={probeShortcut}
      />
      <label class="toggle-row">
        <strong>Dictation activation</strong>
        <select
          value={hotkeys.activationMode}
          onChange={(e) => onChange({ ...hotkeys, activationMode: (e.currentTarget as HTMLSelectElement).value as Hotkeys["activationMode"] })}
        >
          <option value="toggle">Toggle</option>
          <option value="hold">Press and hold</option>
        </select>
      </label>
    </div>
  );
}
