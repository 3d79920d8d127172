// Fakes for the shortcut test: a shortcut facility whose presses the test makes, a microphone whose
// opening can be held, an engine with a set answer and timers the test fires by hand.
import type { RecorderHandle } from "../../../src/bridge/recorder";
import type { GlobalShortcutApi, ShortcutEvent } from "../../../src/bridge/shell_api";
import type { Hotkeys } from "../../../src/hotkeys/shortcut_text";
import { HotkeyTest } from "../../../src/onboarding/hotkey_test";
import type { SessionTranscript } from "../../../src/onboarding/hotkey_test_session";
import type { TestPhase } from "../../../src/onboarding/wizard_state";

export const flush = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

export class FakeTimers {
  private next = 1;
  readonly pending = new Map<number, { run: () => void; ms: number }>();
  set = (run: () => void, ms: number) => {
    const id = this.next++;
    this.pending.set(id, { run, ms });
    return id;
  };
  clear = (timer: unknown) => void this.pending.delete(timer as number);
  // Runs every pending timer of that length.
  fire(ms: number): void {
    for (const [id, t] of [...this.pending]) {
      if (t.ms !== ms) continue;
      this.pending.delete(id);
      t.run();
    }
  }
  has(ms: number): boolean {
    return [...this.pending.values()].some((t) => t.ms === ms);
  }
}

export class FakeShortcuts implements GlobalShortcutApi {
  readonly calls: string[] = [];
  handler: ((event: ShortcutEvent) => void) | null = null;
  confirm = true;
  refuse = false;
  async register(shortcut: string, handler: (event: ShortcutEvent) => void) {
    this.calls.push(`register ${shortcut}`);
    if (this.refuse) throw new Error("taken");
    this.handler = handler;
  }
  async unregister(shortcut: string) {
    this.calls.push(`unregister ${shortcut}`);
    this.handler = null;
  }
  async isRegistered() {
    return this.confirm;
  }
  press(state: "Pressed" | "Released", shortcut = "CommandOrControl+Shift+Space") {
    this.handler?.({ shortcut, id: 1, state });
  }
}

export class FakeMicrophone {
  opened = 0;
  stopped = 0;
  failOpen = false;
  failStop: unknown = null;
  private gate: (() => void) | null = null;
  hold = false;
  open = (): Promise<RecorderHandle> => {
    const handle: RecorderHandle = {
      startedAt: 0, format: "wav", source: "microphone", deviceName: null, requestedDeviceMissing: false,
      stop: async () => {
        this.stopped++;
        if (this.failStop) throw this.failStop;
        return new Blob(["RIFF"], { type: "audio/wav" });
      },
    };
    if (this.failOpen) return Promise.reject(new Error("no microphone"));
    this.opened++;
    if (!this.hold) return Promise.resolve(handle);
    return new Promise((resolve) => (this.gate = () => resolve(handle)));
  };
  release(): void {
    this.gate?.();
  }
}

export function makeTest(mode: Hotkeys["activationMode"] = "toggle") {
  const timers = new FakeTimers();
  const shortcuts = new FakeShortcuts();
  const microphone = new FakeMicrophone();
  const engine = { answer: { finalizedText: "Hello world.", rawText: "hello world" } as SessionTranscript, fail: false, recordings: 0 };
  const seen = { phases: [] as TestPhase[], text: "", outcomes: [] as unknown[], live: true };
  const hotkeys: Hotkeys = { dictation: "CommandOrControl+Shift+Space", pasteLast: "CommandOrControl+Shift+V", activationMode: mode };
  const test = new HotkeyTest({
    shortcuts,
    hotkeys: () => hotkeys,
    startRecorder: microphone.open,
    transcribe: async () => {
      engine.recordings++;
      if (engine.fail) throw new Error("engine failed");
      return engine.answer;
    },
    noteRecordingStop: (error) => seen.outcomes.push(error),
    setPhase: (phase) => seen.phases.push(phase),
    setText: (text) => (seen.text = text),
    live: () => seen.live,
    setTimer: timers.set,
    clearTimer: timers.clear,
  });
  const phase = () => seen.phases[seen.phases.length - 1];
  return { test, timers, shortcuts, microphone, engine, seen, hotkeys, phase };
}
