// One dictation from the start request to the pasted text. Everything runs on the page's one event
// loop, so operations interleave only where they wait; the guard flags are read and set between
// waits, which is what keeps two starts from both passing the busy test and parks a stop that
// arrives while the microphone is still opening. Every visible change of a step (state, companion
// push, cue) is made before the step's first wait, except the processing state of a stop (see
// `DictationRun.run`).
import type { ClipboardMarker, CopyResult, PasteResult, QuirenStatus } from "../bridge/native_types";
import type { RecorderHandle } from "../bridge/recorder";
import { errorText } from "../bridge/native_bridge";
import { translatedStatus, type StatusLine, type StatusTranslation } from "../app/status_message";
import type { AppSettings } from "../settings/settings_store";
import type { SoundCue } from "../sounds/sound_themes";
import type { Texts } from "../texts/display_languages";
import type { DictationFailureStage, DictationUsageEvent } from "../usage/dictation_usage";
import {
  initialDictationState,
  recordingNotice,
  type DictationEngine,
  type DictationPhase,
  type DictationPush,
  type DictationState,
} from "./dictation_state";
import { dictationFailureMessage, dictationFailureTranslation } from "./failure_message";
import { engineLine, finalStatus, pasteLine, pasteOutcomeOf, type PasteReport } from "./final_status";
import type { SessionFields } from "../history/history_store";
import { decideDictationStart } from "./start_decision";
import type { LocalTranscriptionOptions } from "../transcription/transcribe_local";
import type { NimbraTranscriptionOptions } from "../transcription/transcribe_nimbra";
import type { CleanupOptions, TranscriptionResult } from "../transcription/transcription_result";

export type DictationTranscript = Pick<TranscriptionResult, "rawText" | "finalizedText" | "language" | "profileUsed" | "fallbackUsed" | "slowWarning">;

// Everything the controller reaches outside itself; the root passes the real ones, tests fakes.
export interface DictationDeps {
  settings(): AppSettings;
  engineStatus(): QuirenStatus;
  currentModelId(): string;
  platform(): string | null;
  appVersion(): string;
  texts(): Texts;
  now(): number;
  newLocalId(prefix: string): string;
  // One turn of the event loop between the start request and its decision, so that a cancel
  // already on its way (a hold shortcut released at once) can still reach the pending start.
  yieldToEvents(): Promise<void>;
  // Resolves after `ms` milliseconds.
  pause(ms: number): Promise<void>;
  startRecorder(source: string, onLevels: (bands: number[]) => void, options: { deviceName: string | null }): Promise<RecorderHandle>;
  sendLevels(bands: number[]): void;
  clipboardMarker(): Promise<ClipboardMarker | null>;
  pasteText(text: string, marker: ClipboardMarker | null): Promise<PasteResult>;
  copyText(text: string): Promise<CopyResult>;
  saveSession(fields: SessionFields): Promise<void>;
  newestSessionText(): string | null;
  transcribeLocal(recording: Blob, options: LocalTranscriptionOptions): Promise<DictationTranscript>;
  transcribeNimbra(recording: Blob, options: NimbraTranscriptionOptions): Promise<DictationTranscript>;
  countWords(text: string, language: string): number;
  refreshEngineStatus(): void;
  playCue(cue: SoundCue, theme: string): void;
  pushCompanion(values: DictationPush): unknown;
  reportUsage(event: DictationUsageEvent): void;
  enableCompanion(): void;
  openSettings(): void;
  waitForPaint(): Promise<void>;
  formatShortcut(shortcut: string, platform: string | null): string;
  // Marks the moments of a stop, for measuring where its time goes.
  trace?(step: DictationStep): void;
}

export type DictationStep = "stop-requested" | "recording-stopped" | "transcribed" | "painted" | "pasted" | "finished";

interface ActiveDictation {
  id: string;
  engine: DictationEngine;
  startedAt: number;
}

const tierProfiles = { fast: "fast", medium: "balanced", slow: "quality" } as const;

export const noSpeechText = "No speech was recognised.";

// How long a stop that has not answered yet may keep the processing state off the screen.
export const processingStateDelayMs = 50;

export class DictationController {
  state: DictationState = initialDictationState;
  private listeners = new Set<(state: DictationState) => void>();
  private isRecordingFlag = false;
  private micStarting = false;
  private startPendingFlag = false;
  private cancelPendingStart = false;
  private stopRequestedDuringStart = false;
  private stopCuePlayed = false;
  private activeDictation: ActiveDictation | null = null;
  private recorderHandle: RecorderHandle | null = null;
  private lastFinalizedText = "";

  constructor(private readonly deps: DictationDeps) {}

  get isRecording(): boolean {
    return this.isRecordingFlag;
  }

  get startPending(): boolean {
    return this.startPendingFlag;
  }

  subscribe(listener: (state: DictationState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // The shortcut's cancel action: a hold shortcut released before the start was decided.
  requestCancelStart(): void {
    this.cancelPendingStart = true;
  }

  // A new press while a start is pending takes back an earlier release's cancel.
  withdrawCancelRequest(): void {
    this.cancelPendingStart = false;
  }

  setLiveText(liveText: string): void {
    this.set({ liveText });
  }

  // The status line is shared with the window's own operations (hotkey registration, loading).
  updateStatusMessage(update: (current: string) => string): void {
    const statusMessage = update(this.state.statusMessage);
    if (statusMessage !== this.state.statusMessage) this.set({ statusMessage });
  }

  // The same with who wrote the line (the shell's answers to controls, status_message.ts).
  updateStatusLine(update: (current: StatusLine) => StatusLine): void {
    const { statusMessage, statusOrigin, statusTranslation } = this.state;
    const current = { statusMessage, statusOrigin, statusTranslation };
    const next = update(current);
    if (next !== current) this.set({ ...next });
  }

  get lastFinalized(): string {
    return this.lastFinalizedText;
  }

  setPasteStatus(pasteStatus: string): void {
    this.set({ pasteStatus });
  }

  setLastFinalizedText(text: string): void {
    this.lastFinalizedText = text;
  }

  toggleDictation(): Promise<void> {
    return this.isRecordingFlag ? this.finishDictation() : this.beginDictation();
  }

  async beginDictation(): Promise<void> {
    if (this.isBusy()) {
      this.reportBusy();
      return;
    }
    this.startPendingFlag = true;
    this.cancelPendingStart = false;
    await this.deps.yieldToEvents();
    if (this.cancelPendingStart) {
      this.cancelPendingStart = false;
      this.startPendingFlag = false;
      return;
    }
    const settings = this.deps.settings();
    const status = this.deps.engineStatus();
    const decision = decideDictationStart(settings.transcriptionMode, settings.nimbraLocked, status.ready);
    if (decision.kind === "blocked") {
      this.set({ blockedReason: "local-setup", statusMessage: `${status.message} ${status.setupHint}`, phase: "blocked" });
      this.deps.openSettings();
      this.startPendingFlag = false;
      return;
    }
    const dictation: ActiveDictation = { id: this.deps.newLocalId("recording"), engine: decision.engine, startedAt: this.deps.now() };
    this.activeDictation = dictation;
    this.startPendingFlag = false;
    await this.openRecorder(dictation, settings);
  }

  private isBusy(): boolean {
    return this.isRecordingFlag || this.micStarting || this.startPendingFlag || this.activeDictation !== null;
  }

  private dictationInProgress(): boolean {
    return this.isRecordingFlag || this.micStarting || this.activeDictation !== null;
  }

  private reportBusy(): void {
    const running = this.activeDictation;
    if (!running || this.isRecordingFlag || this.micStarting || this.startPendingFlag) return;
    const line = translatedStatus(this.deps.texts(), (t) => t.workbench.finishingPreviousDictation);
    const statusMessage = line.statusMessage;
    this.set(line);
    this.push({ phase: "processing", statusMessage, recordingStartedAt: null, activeEngine: running.engine });
  }

  private async openRecorder(dictation: ActiveDictation, settings: AppSettings): Promise<void> {
    const previousLiveText = this.state.liveText;
    this.isRecordingFlag = true;
    this.micStarting = true;
    this.stopRequestedDuringStart = false;
    this.stopCuePlayed = false;
    this.deps.enableCompanion();
    const liveText = recordingNotice[dictation.engine];
    this.set({
      activeEngine: dictation.engine,
      isDictating: true,
      phase: "recording",
      recordingStartedAt: dictation.startedAt,
      liveText,
      statusMessage: "",
      pasteStatus: "",
      pasteOutcome: null,
    });
    this.push({ phase: "recording", liveText, statusMessage: "", pasteStatus: "", recordingStartedAt: dictation.startedAt });
    this.cue("start");
    let handle: RecorderHandle;
    try {
      handle = await this.deps.startRecorder("microphone", (bands) => this.deps.sendLevels(bands), {
        deviceName: settings.microphoneName,
      });
    } catch (error) {
      this.recorderFailed(dictation, previousLiveText, error);
      return;
    }
    this.micStarting = false;
    this.recorderHandle = handle;
    const requested = settings.microphoneName;
    if (handle.requestedDeviceMissing && requested)
      this.set(translatedStatus(this.deps.texts(), (t) => t.microphone.fallback(requested, handle.deviceName)));
    if (this.stopRequestedDuringStart) {
      this.stopRequestedDuringStart = false;
      await this.finishDictation();
    }
  }

  private recorderFailed(dictation: ActiveDictation, previousLiveText: string, error: unknown): void {
    this.endDictation(dictation);
    this.micStarting = false;
    this.stopRequestedDuringStart = false;
    this.stopCuePlayed = false;
    this.isRecordingFlag = false;
    this.set({
      isDictating: false,
      phase: "error",
      recordingStartedAt: null,
      liveText: previousLiveText,
      statusMessage: errorText(error, "Unable to start microphone recording."),
    });
    this.cue("error");
  }

  async finishDictation(): Promise<void> {
    const d = this.activeDictation;
    if (!d) {
      const orphan = this.takeHandle();
      orphan?.stop().catch(() => {});
      this.noActiveRecording();
      return;
    }
    if (this.micStarting && !this.recorderHandle) {
      this.stopCue();
      this.stopRequestedDuringStart = true;
      const statusMessage = "Stopping recording as soon as the microphone is ready...";
      this.set({ phase: "processing", recordingStartedAt: null, statusMessage });
      this.push({ phase: "processing", statusMessage, recordingStartedAt: null, activeEngine: d.engine });
      return;
    }
    const handle = this.takeHandle();
    if (!handle) {
      this.noActiveRecording();
      this.endDictation(d);
      return;
    }
    this.stopCue();
    try {
      await new DictationRun(this, this.deps, d, handle).run();
    } finally {
      this.endDictation(d);
    }
  }

  private takeHandle(): RecorderHandle | null {
    const handle = this.recorderHandle;
    this.recorderHandle = null;
    return handle;
  }

  private noActiveRecording(): void {
    this.isRecordingFlag = false;
    this.set({ isDictating: false, phase: "error", recordingStartedAt: null, statusMessage: "No active recording was found." });
    this.cue("error");
  }

  private stopCue(): void {
    if (this.stopCuePlayed) return;
    this.stopCuePlayed = true;
    this.cue("stop");
  }

  // A dictation ends only its own record: a newer one may already have started.
  private endDictation(d: ActiveDictation): void {
    if (this.activeDictation !== d) return;
    this.activeDictation = null;
    this.set({ activeEngine: null });
  }

  // Pastes the last transcript. A dictation in progress keeps its phase: the microphone may still
  // be live, and the button, the tray and the companion must not call it done.
  async pasteLastTranscript(): Promise<void> {
    const text = this.lastTranscript();
    if (text.trim() === "") {
      this.set({ statusMessage: "No transcript available to paste yet." });
      return;
    }
    try {
      const result = await this.deps.pasteText(text, null);
      this.set({
        ...(this.dictationInProgress() ? {} : { phase: "complete" as const }),
        pasteStatus: result.pasted ? "Pasted last transcript" : "Copied last transcript",
        pasteOutcome: result.pasted ? "pasted" : "copied",
        statusMessage: result.pasted
          ? "Last transcript sent to the active app."
          : "Last transcript copied to clipboard. Paste it in the target app.",
      });
    } catch (error) {
      this.set({ statusMessage: errorText(error, "Unable to paste last transcript.") });
    }
  }

  private lastTranscript(): string {
    if (this.lastFinalizedText !== "") return this.lastFinalizedText;
    if (this.deps.settings().historyRetention !== "off") {
      const newest = this.deps.newestSessionText();
      if (newest) return newest;
    }
    return this.state.liveText;
  }

  // A successful switch between the on-device mode and Nimbra, made between dictations.
  modeSwitched(): void {
    if (this.isRecordingFlag || this.micStarting || this.activeDictation) return;
    this.set({ phase: "idle", blockedReason: null, recordingStartedAt: null, statusMessage: "", pasteStatus: "", pasteOutcome: null });
  }

  // A change of `transcriptionMode` (also the lock's turn from Nimbra to Local) lifts a blocked start;
  // the root calls this on the mode's changes only.
  transcriptionModeChanged(): void {
    if (this.state.phase !== "blocked" || this.isRecordingFlag || this.micStarting) return;
    this.set({ phase: "idle", blockedReason: null, recordingStartedAt: null, statusMessage: "" });
  }

  // --- used by the run of one stop ---

  // A new status line without an origin of its own is the dictation's.
  set(patch: Partial<DictationState>): void {
    if ("statusMessage" in patch && !("statusOrigin" in patch)) patch = { statusOrigin: null, ...patch };
    if ("statusMessage" in patch && !("statusTranslation" in patch)) patch = { statusTranslation: null, ...patch };
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener(this.state);
  }

  setRecordingStopped(): void {
    this.isRecordingFlag = false;
  }

  setLastFinalized(text: string): void {
    this.lastFinalizedText = text;
  }

  push(values: Partial<DictationPush>): void {
    const s = this.state;
    const snapshot: DictationPush = {
      phase: s.phase,
      liveText: s.liveText,
      statusMessage: s.statusMessage,
      pasteStatus: s.pasteStatus,
      pasteOutcome: s.pasteOutcome,
      recordingStartedAt: s.recordingStartedAt,
      activeEngine: s.activeEngine,
      ...values,
    };
    try {
      Promise.resolve(this.deps.pushCompanion(snapshot)).catch(() => {});
    } catch {
      // the companion is a mirror; the dictation goes on without it
    }
  }

  cue(cue: SoundCue): void {
    const theme = this.deps.settings().startSound;
    if (theme === "none") return;
    try {
      this.deps.playCue(cue, theme);
    } catch {
      // a cue never affects the dictation
    }
  }
}

// The stop of one dictation: stop the recorder, transcribe, paste, save, report. Kept apart from
// the controller because its values (marker, recording, result) live exactly as long as one stop.
class DictationRun {
  private readonly privacyMode: "local-only" | "nimbra";
  private readonly provider: "local-whisper" | "nimbra";
  private finalCuePlayed = false;

  constructor(
    private readonly c: DictationController,
    private readonly deps: DictationDeps,
    private readonly d: ActiveDictation,
    private readonly handle: RecorderHandle,
  ) {
    this.privacyMode = d.engine === "local" ? "local-only" : "nimbra";
    this.provider = d.engine === "local" ? "local-whisper" : "nimbra";
  }

  // The marker's and the stop's requests go out before the processing state is shown: painting it
  // holds the page's one thread (which both windows share) for tens of milliseconds, and their
  // answers would wait behind that paint on the way to the text. The state follows as soon as the
  // recording has stopped, or after a moment when the stop is slow; the guard flag is cleared at once.
  async run(): Promise<void> {
    this.deps.trace?.("stop-requested");
    this.c.setRecordingStopped();
    const stopped = this.stopRecording();
    await Promise.race([stopped.catch(() => {}), this.deps.pause(processingStateDelayMs)]);
    this.showProcessing();
    try {
      const { recording, marker } = await stopped;
      await this.transcribeAndDeliver(recording, marker);
    } catch (error) {
      this.failed(error);
    }
  }

  private showProcessing(): void {
    const statusMessage = this.d.engine === "local" ? "Transcribing with local engine..." : "Transcribing with Nimbra...";
    this.c.set({ isDictating: false, phase: "processing", recordingStartedAt: null, statusMessage });
    this.c.push({ phase: "processing", statusMessage, activeEngine: this.d.engine });
  }

  private fail(stage: DictationFailureStage, error: unknown): never {
    this.deps.reportUsage({ event: "dictation_failed", stage, error, privacyMode: this.privacyMode, provider: this.provider });
    throw error;
  }

  private async stopRecording(): Promise<{ recording: Blob; marker: ClipboardMarker | null }> {
    const marker = await this.deps.clipboardMarker().catch(() => null);
    let recording: Blob;
    try {
      recording = await this.handle.stop();
    } catch (error) {
      this.deps.reportUsage({ event: "recording_outcome", error });
      this.fail("recording", error);
    }
    this.deps.trace?.("recording-stopped");
    this.deps.reportUsage({ event: "recording_outcome", error: null });
    return { recording, marker };
  }

  private async transcribeAndDeliver(recording: Blob, marker: ClipboardMarker | null): Promise<void> {
    const durationSeconds = this.durationSeconds();
    let result: DictationTranscript;
    try {
      result = await this.transcribe(recording, durationSeconds);
    } catch (error) {
      this.fail("transcription", error);
    }
    this.deps.trace?.("transcribed");
    if (this.d.engine === "local") this.deps.refreshEngineStatus();
    if (result.finalizedText.trim() === "") {
      this.nothingHeard();
      return;
    }
    await this.deliver(result, durationSeconds, marker);
  }

  // An empty transcript is a failed dictation, not an empty success: nothing is pasted or saved and
  // the last transcript stays the one that paste-last offers.
  private nothingHeard(): void {
    const error = new Error(noSpeechText);
    this.deps.reportUsage({ event: "dictation_failed", stage: "transcription", error, privacyMode: this.privacyMode, provider: this.provider });
    this.showFailure(noSpeechText);
  }

  private durationSeconds(): number {
    const ms = this.handle.capturedDurationMs ?? this.deps.now() - this.handle.startedAt;
    return Math.max(1, Math.round(ms / 1000));
  }

  private transcribe(recording: Blob, durationSeconds: number): Promise<DictationTranscript> {
    const s = this.deps.settings();
    const common: CleanupOptions = {
      language: s.language,
      dictionary: s.dictionary.map((term) => term.value),
      snippets: s.snippets.map(({ trigger, replacement }) => ({ trigger, replacement })),
      mode: "message",
      localProcessing: s.localProcessing,
    };
    if (this.d.engine === "local")
      return this.deps.transcribeLocal(recording, {
        ...common,
        modelId: this.deps.currentModelId(),
        profile: tierProfiles[s.selectedTier],
      });
    const platform = this.deps.platform();
    return this.deps.transcribeNimbra(recording, {
      ...common,
      clientSessionId: this.deps.newLocalId("cloud"),
      durationSeconds,
      appVersion: this.deps.appVersion(),
      ...(platform ? { platform } : {}),
    });
  }

  private async deliver(result: DictationTranscript, durationSeconds: number, marker: ClipboardMarker | null): Promise<void> {
    const settings = this.deps.settings();
    const text = result.finalizedText;
    const wordCount = this.deps.countWords(text, result.language);
    const line = engineLine({ engine: this.d.engine, selectedTier: settings.selectedTier, ...result });
    const saving = settings.historyRetention !== "off";
    const working = saving ? "Pasting and saving..." : "Pasting...";
    this.c.setLastFinalized(text);
    this.c.set({ liveText: text, phase: "complete", pasteStatus: working, statusMessage: `${line} ${working}` });
    this.c.push({ phase: "complete", liveText: text, recordingStartedAt: null, activeEngine: this.d.engine });
    await this.deps.waitForPaint();
    this.deps.trace?.("painted");

    const paste = await this.paste(text, marker);
    this.deps.trace?.("pasted");
    const saveError = saving ? await this.save(result, text, durationSeconds, wordCount) : null;
    const outcome = pasteOutcomeOf(paste.result);
    this.deps.reportUsage({
      event: "dictation_completed",
      outcome,
      durationSeconds,
      wordCount,
      privacyMode: this.privacyMode,
      provider: this.provider,
      language: result.language,
    });
    if (outcome === "pasted") this.deps.reportUsage({ event: "paste_completed" });
    const shortcut = settings.hotkeys.pasteLast.trim();
    const statusMessage = finalStatus({
      engineLine: line,
      result: paste.result,
      pasteFailureText: paste.failureText,
      pasteError: paste.pasteError,
      saveError,
      saving,
      pasteLastShortcut: shortcut ? this.deps.formatShortcut(shortcut, this.deps.platform()) : "",
    });
    const pasteStatus = pasteLine(paste.result);
    this.c.set({ statusMessage, pasteStatus, pasteOutcome: outcome });
    this.finalCuePlayed = true;
    this.c.cue("success");
    this.c.push({ phase: "complete", liveText: text, statusMessage, pasteStatus, pasteOutcome: outcome, activeEngine: this.d.engine });
    this.deps.trace?.("finished");
  }

  private async paste(
    text: string,
    marker: ClipboardMarker | null,
  ): Promise<{ result: PasteReport | null; pasteError: string | null; failureText: string | null }> {
    try {
      return { result: await this.deps.pasteText(text, marker), pasteError: null, failureText: null };
    } catch (error) {
      const pasteError = errorText(error, "Clipboard paste failed.");
      try {
        const copy = await this.deps.copyText(text);
        const method = copy.method ? `fallback-${copy.method}` : "fallback-clipboard";
        return { result: { pasted: false, copied: copy.copied, method }, pasteError, failureText: null };
      } catch (copyFailure) {
        const copyError = errorText(copyFailure, "Clipboard copy failed.");
        this.deps.reportUsage({
          event: "dictation_failed",
          stage: "paste",
          error: pasteError,
          privacyMode: this.privacyMode,
          provider: this.provider,
        });
        return { result: null, pasteError, failureText: `${pasteError}; clipboard fallback failed: ${copyError}` };
      }
    }
  }

  private async save(result: DictationTranscript, text: string, durationSeconds: number, wordCount: number): Promise<string | null> {
    try {
      await this.deps.saveSession({
        title: `Message ${new Date(this.deps.now()).toLocaleTimeString()}`,
        mode: "message",
        language: result.language,
        privacyMode: this.privacyMode,
        provider: this.provider,
        durationSeconds,
        wordCount,
        rawText: result.rawText,
        text,
      });
      return null;
    } catch (error) {
      return errorText(error, "History save failed.");
    }
  }

  private failed(error: unknown): void {
    const statusMessage = dictationFailureMessage(error, this.d.engine, this.deps.texts());
    this.showFailure(statusMessage, dictationFailureTranslation(error, this.d.engine));
  }

  private showFailure(statusMessage: string, statusTranslation: StatusTranslation | null = null): void {
    const live = this.c.state.liveText;
    this.c.set({
      phase: "error",
      statusMessage,
      statusTranslation,
      pasteStatus: "",
      pasteOutcome: null,
      liveText: /^Recording\s/.test(live) ? "" : live,
    });
    if (!this.finalCuePlayed) this.c.cue("error");
    this.finalCuePlayed = true;
    this.c.push({ phase: "error", liveText: "", statusMessage, pasteStatus: "", pasteOutcome: null, activeEngine: this.d.engine });
  }
}

export type { DictationPhase };
