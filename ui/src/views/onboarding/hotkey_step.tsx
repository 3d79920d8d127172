// Step 6: the dictation shortcut, its activation mode and microphone, and a real test of both.
import type { InputDeviceList } from "../../bridge/native_types";
import type { Hotkeys } from "../../hotkeys/shortcut_text";
import { testRunning, type TestPhase } from "../../onboarding/wizard_state";
import { hotkeyTestMessage, microphoneOptions, shortcutText } from "../../onboarding/wizard_texts";
import { en } from "../../texts/texts_en";
import { HotkeyField } from "../hotkey_field";

export interface HotkeyStepProps {
  hotkeys: Hotkeys;
  microphoneName: string | null;
  devices: InputDeviceList | null;
  phase: TestPhase;
  transcript: string;
  onHotkeysChange(hotkeys: Hotkeys): void;
  onMicrophoneChange(name: string | null): void;
  onShortcutChosen(shortcut: string): void;
  onTest(): void;
  onStop(): void;
  onDidNotWork(): void;
  onTryDifferent(): void;
  onContinue(): void;
  onLater(): void;
}

const selectValue = (event: Event) => (event.currentTarget as HTMLSelectElement).value;

export function HotkeyStep(p: HotkeyStepProps) {
  const running = testRunning(p.phase);
  const message = hotkeyTestMessage(p.phase, p.hotkeys.dictation, p.hotkeys.activationMode);
  return (
    <>
      <h2>Set your dictation hotkey</h2>
      <p>This global shortcut starts and stops dictation from any app. Testing it below asks for microphone access.</p>
      <label class="hotkey-mode">
        Activation
        <select
          value={p.hotkeys.activationMode}
          disabled={running}
          onChange={(e) => p.onHotkeysChange({ ...p.hotkeys, activationMode: selectValue(e) === "hold" ? "hold" : "toggle" })}
        >
          <option value="toggle">Press once to start, again to stop</option>
          <option value="hold">Hold to talk, release to stop</option>
        </select>
      </label>
      {p.devices && (
        <label class="hotkey-mode">
          Microphone
          <select value={p.microphoneName ?? ""} disabled={running} onChange={(e) => p.onMicrophoneChange(selectValue(e) || null)}>
            {microphoneOptions(p.devices, p.microphoneName, en.microphone).map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </label>
      )}
      {p.phase === "rebinding" ? (
        <HotkeyField
          label="Dictation hotkey"
          purpose="dictation hotkey"
          value={p.hotkeys.dictation}
          reservedShortcuts={[p.hotkeys.pasteLast]}
          onChange={p.onShortcutChosen}
        />
      ) : (
        <p class="hotkey-current">
          <strong>{shortcutText(p.hotkeys.dictation)}</strong>
        </p>
      )}
      {/* The live region stays in place so that every new status line is announced. */}
      <div role="status" aria-live="polite">
        {message && (
          <p class={`hotkey-test-msg ${message.tone}`}>
            {message.text}
            {p.transcript && <span class="hotkey-test-text"> — "{p.transcript}"</span>}
          </p>
        )}
      </div>
      <div class="wizard-actions">
        {p.phase === "passed" ? (
          <button type="button" class="primary" onClick={p.onContinue}>
            Continue →
          </button>
        ) : p.phase === "recording" ? (
          <button type="button" class="primary" onClick={p.onStop}>
            Stop test
          </button>
        ) : (
          <button type="button" class="primary" disabled={running} onClick={p.onTest}>
            Test hotkey
          </button>
        )}
        {(p.phase === "unavailable" || p.phase === "timeout") && (
          <button type="button" onClick={p.onTryDifferent}>
            Try a different shortcut
          </button>
        )}
        {p.phase === "waiting" && (
          <button type="button" onClick={p.onDidNotWork}>
            It didn't work?
          </button>
        )}
        <button type="button" class="ghost" onClick={p.onLater}>
          Set up later in Settings
        </button>
      </div>
      <p class="hotkey-skip-note muted">
        This test checks the shortcut and Local transcription. Next, try dictating into a text field in another app. You can change
        the shortcut in Settings.
      </p>
    </>
  );
}
