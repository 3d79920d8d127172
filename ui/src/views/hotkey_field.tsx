// Records a shortcut from the next key press. While recording, every key press is taken before
// anything else in the page sees it; Escape gives up and keeps the old value.
import { useLayoutEffect, useState } from "preact/hooks";
import type { ShortcutProbeResult } from "../hotkeys/hotkey_registrar";
import { judgeCapturedShortcut, shortcutFromKeyEvent } from "../hotkeys/key_capture";
import { shortcutAsWritten } from "../hotkeys/shortcut_format";

interface Props {
  label: string;
  // What the shortcut is for, in the accessible name of its Change button ("dictation hotkey").
  purpose: string;
  value: string;
  reservedShortcuts?: string[];
  onChange(shortcut: string): void;
  probeShortcut?: (shortcut: string) => Promise<ShortcutProbeResult>;
}

const refused = "The system would not give Parlune this shortcut. Try another.";

export function HotkeyField({ label, purpose, value, reservedShortcuts = [], onChange, probeShortcut }: Props) {
  const [recording, setRecording] = useState(false);
  const [checking, setChecking] = useState(false);
  const [error, setError] = useState("");

  // Attached as soon as the recorder renders, so a press right after "Change" is not lost.
  useLayoutEffect(() => {
    if (!recording || checking) return;
    const accept = (shortcut: string) => {
      onChange(shortcut);
      setRecording(false);
      setError("");
    };
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.key === "Escape") {
        setRecording(false);
        setError("");
        return;
      }
      const verdict = judgeCapturedShortcut(shortcutFromKeyEvent(event), reservedShortcuts);
      if (verdict.kind === "error") setError(verdict.message);
      if (verdict.kind !== "accept") return;
      if (!probeShortcut) return accept(verdict.shortcut);
      setError("");
      setChecking(true);
      probeShortcut(verdict.shortcut)
        .then((r) => (r.ok ? accept(verdict.shortcut) : setError(r.message || refused)))
        .catch(() => accept(verdict.shortcut))
        .finally(() => setChecking(false));
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [recording, checking, reservedShortcuts.join("\n"), onChange, probeShortcut]);

  const start = () => {
    setRecording(true);
    setError("");
  };
  return (
    <div class="hotkey-field">
      <span class="hotkey-field-label">{label}</span>
      <kbd class="key">{shortcutAsWritten(value)}</kbd>
      <button type="button" disabled={checking} aria-label={recording || checking ? undefined : `Change ${purpose}`} onClick={start}>
        {checking ? "Checking…" : recording ? "Press keys..." : "Change"}
      </button>
      {error && (
        <p class="hotkey-field-error" role="status" aria-live="polite">
          {error}
        </p>
      )}
    </div>
  );
}
