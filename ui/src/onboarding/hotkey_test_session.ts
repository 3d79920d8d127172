// One run of the wizard's shortcut test: the shortcut starts a real recording, the next press (or
// the release, in hold mode) stops it, and the recording is transcribed on the device. A stop that
// arrives while the microphone is still opening is kept and carried out once it is open; after
// dispose nothing is reported any more and an open microphone is closed.
import type { RecorderHandle } from "../bridge/recorder";
import { isLikelyHallucination } from "./hallucination";

export type SessionPhase = "waiting" | "preparing" | "recording" | "processing" | "passed" | "no-speech" | "capture-failed" | "transcription-failed";

export interface SessionTranscript {
  finalizedText: string;
  rawText: string;
}

export interface HotkeyTestCallbacks {
  startRecording(): Promise<RecorderHandle>;
  transcribe(recording: Blob): Promise<SessionTranscript>;
  reportPhase(phase: SessionPhase): void;
  reportText(text: string): void;
  // The stop's outcome for the usage statistics: null when it gave audio.
  noteRecordingStop(error: unknown): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const recordingLimitMs = 30_000;

export class HotkeyTestSession {
  private current: SessionPhase = "waiting";
  private recorder: RecorderHandle | null = null;
  private stopWhenReady = false;
  private limit: unknown = null;
  private disposed = false;

  constructor(private readonly callbacks: HotkeyTestCallbacks) {}

  get phase(): SessionPhase {
    return this.current;
  }

  get isRecording(): boolean {
    return this.current === "preparing" || this.current === "recording";
  }

  private report(phase: SessionPhase): void {
    this.current = phase;
    if (!this.disposed) this.callbacks.reportPhase(phase);
  }

  async start(): Promise<void> {
    if (this.current !== "waiting" || this.disposed) return;
    this.report("preparing");
    let recorder: RecorderHandle;
    try {
      recorder = await this.callbacks.startRecording();
    } catch {
      this.report("capture-failed");
      return;
    }
    if (this.disposed) {
      await recorder.stop().catch(() => {});
      return;
    }
    this.recorder = recorder;
    this.report("recording");
    this.limit = this.callbacks.setTimer(() => void this.stop(), recordingLimitMs);
    if (this.stopWhenReady) await this.stop();
  }

  async stop(): Promise<void> {
    if (this.disposed) return;
    if (this.current === "preparing") {
      this.stopWhenReady = true;
      return;
    }
    const recorder = this.recorder;
    if (this.current !== "recording" || !recorder) return;
    this.recorder = null;
    this.clearLimit();
    this.report("processing");
    let recording: Blob;
    try {
      recording = await recorder.stop();
      this.callbacks.noteRecordingStop(null);
    } catch (error) {
      this.callbacks.noteRecordingStop(error);
      this.report("capture-failed");
      return;
    }
    if (this.disposed) return;
    await this.transcribe(recording);
  }

  private async transcribe(recording: Blob): Promise<void> {
    let result: SessionTranscript;
    try {
      result = await this.callbacks.transcribe(recording);
    } catch {
      this.report("transcription-failed");
      return;
    }
    const text = result.finalizedText.trim() || result.rawText.trim();
    const speech = text !== "" && !isLikelyHallucination(text);
    if (!this.disposed) this.callbacks.reportText(speech ? text : "");
    this.report(speech ? "passed" : "no-speech");
  }

  dispose(): void {
    this.disposed = true;
    this.clearLimit();
    const recorder = this.recorder;
    this.recorder = null;
    if (recorder) void recorder.stop().catch(() => {});
  }

  private clearLimit(): void {
    if (this.limit !== null) this.callbacks.clearTimer(this.limit);
    this.limit = null;
  }
}
