// The wizard's shortcut test: it registers the dictation shortcut itself (the registrar stays off
// until the first run ends), waits 8 seconds for a press, and runs one `HotkeyTestSession`. A new
// test, leaving the step or changing the shortcut makes every pending callback of the old test
// silent; a registration that completes for a replaced test is released again. Register and
// release calls run one after the other, so a release never overtakes the registration it undoes.
import type { ShortcutEvent, GlobalShortcutApi } from "../bridge/shell_api";
import type { RecorderHandle } from "../bridge/recorder";
import { hotkeyAction } from "../hotkeys/hotkey_action";
import type { Hotkeys } from "../hotkeys/shortcut_text";
import { HotkeyTestSession, type SessionTranscript } from "./hotkey_test_session";
import type { TestPhase } from "./wizard_state";

export interface HotkeyTestDeps {
  shortcuts: GlobalShortcutApi;
  hotkeys(): Hotkeys;
  startRecorder(): Promise<RecorderHandle>;
  transcribe(recording: Blob): Promise<SessionTranscript>;
  noteRecordingStop(error: unknown): void;
  setPhase(phase: TestPhase): void;
  setText(text: string): void;
  // False once the wizard has gone away.
  live(): boolean;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const pressWaitMs = 8_000;

export class HotkeyTest {
  private session: HotkeyTestSession | null = null;
  private waitTimer: unknown = null;
  private registered: string | null = null;
  private queue: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: HotkeyTestDeps) {}

  get recording(): boolean {
    return this.session?.phase === "recording";
  }

  private serial<T>(operation: () => Promise<T>): Promise<T> {
    const next = this.queue.then(operation);
    this.queue = next.catch(() => {});
    return next;
  }

  // The test's own registration, else the dictation shortcut (an earlier registration may hold it).
  private releaseShortcut(): Promise<void> {
    return this.serial(async () => {
      const shortcut = this.registered ?? this.deps.hotkeys().dictation;
      this.registered = null;
      await this.deps.shortcuts.unregister(shortcut).catch(() => {});
    });
  }

  private clearWaitTimer(): void {
    if (this.waitTimer !== null) this.deps.clearTimer(this.waitTimer);
    this.waitTimer = null;
  }

  async start(): Promise<void> {
    this.clearWaitTimer();
    this.session?.dispose();
    this.deps.setText("");
    this.deps.setPhase("arming");
    const session = this.newSession();
    this.session = session;
    const current = () => this.session === session && this.deps.live();
    const fail = () => {
      session.dispose();
      if (current()) this.deps.setPhase("unavailable");
    };
    try {
      await this.releaseShortcut();
      if (!current()) return;
      const ok = await this.serial(() => this.register(session, current));
      if (!current()) return;
      if (!ok) return fail();
      if (session.phase !== "waiting") return;
      this.deps.setPhase("waiting");
      this.waitTimer = this.deps.setTimer(() => this.timeOut(session), pressWaitMs);
    } catch {
      fail();
    }
  }

  // Registers for the session; false when the system did not confirm the shortcut.
  private async register(session: HotkeyTestSession, current: () => boolean): Promise<boolean> {
    const shortcut = this.deps.hotkeys().dictation;
    await this.deps.shortcuts.register(shortcut, (event) => this.onShortcut(session, event));
    this.registered = shortcut;
    if (!current()) {
      this.registered = null;
      await this.deps.shortcuts.unregister(shortcut).catch(() => {});
      return false;
    }
    return this.deps.shortcuts.isRegistered(shortcut);
  }

  private onShortcut(session: HotkeyTestSession, event: ShortcutEvent): void {
    if (this.session !== session) return;
    const action = hotkeyAction(event, this.deps.hotkeys(), session.isRecording);
    if (action === "start-dictation") void session.start();
    else if (action === "stop-dictation") void session.stop();
  }

  private newSession(): HotkeyTestSession {
    const session: HotkeyTestSession = new HotkeyTestSession({
      startRecording: () => this.deps.startRecorder(),
      transcribe: (recording) => this.deps.transcribe(recording),
      noteRecordingStop: (error) => this.deps.noteRecordingStop(error),
      reportPhase: (phase) => {
        if (this.session !== session || !this.deps.live()) return;
        if (phase !== "waiting") this.clearWaitTimer();
        this.deps.setPhase(phase);
      },
      reportText: (text) => {
        if (this.session === session && this.deps.live()) this.deps.setText(text);
      },
      setTimer: (run, ms) => this.deps.setTimer(run, ms),
      clearTimer: (timer) => this.deps.clearTimer(timer),
    });
    return session;
  }

  private timeOut(session: HotkeyTestSession): void {
    this.waitTimer = null;
    if (this.session !== session) return;
    this.giveUp();
  }

  // "It didn't work?" while waiting, or no press within the wait.
  giveUp(): void {
    this.end();
    if (this.deps.live()) this.deps.setPhase("timeout");
  }

  // "Stop test" while recording.
  stopRecording(): void {
    void this.session?.stop();
  }

  // Leaving the step, a shortcut or mode change, or the wizard going away. Only a registration of
  // the test's own is released: once the first run is over the shell registers the same shortcut.
  end(): Promise<void> {
    this.clearWaitTimer();
    this.session?.dispose();
    this.session = null;
    return this.registered === null ? this.queue.then(() => {}) : this.releaseShortcut();
  }
}
