// A controller wired to fakes whose waits can be held: every asynchronous dependency answers at
// once unless its name is held, in which case the call parks on a gate the test opens or fails.
import type { QuirenStatus } from "../../../src/bridge/native_types";
import { MicrophoneDisconnectedError, type RecorderHandle } from "../../../src/bridge/recorder";
import { DictationController, type DictationDeps, type DictationTranscript } from "../../../src/dictation/dictation_controller";
import type { DictationPush } from "../../../src/dictation/dictation_state";
import type { SessionFields } from "../../../src/history/history_store";
import { formatShortcut } from "../../../src/hotkeys/shortcut_format";
import { defaultSettings, type AppSettings } from "../../../src/settings/settings_store";
import { textsFor } from "../../../src/texts/display_languages";
import type { DictationUsageEvent } from "../../../src/usage/dictation_usage";

export type WaitName =
  | "yield"
  | "pause"
  | "startRecorder"
  | "marker"
  | "stop"
  | "transcribeLocal"
  | "transcribeNimbra"
  | "paint"
  | "paste"
  | "copy"
  | "save";

export interface Gate {
  resolve(value?: unknown): void;
  reject(error: unknown): void;
}

export const readyStatus: QuirenStatus = {
  ready: true,
  binaryPath: "/x/whisper-cli",
  modelPath: "/x/ggml-base.bin",
  modelId: "base",
  modelName: "Base",
  backend: "cpu",
  backendLabel: "CPU",
  accelerationStatus: "cpu-active",
  gpuDetected: false,
  gpuBackendAvailable: false,
  message: "Local engine ready.",
  setupHint: "",
};

export const checkingStatus: QuirenStatus = {
  ...readyStatus,
  ready: false,
  modelId: "",
  modelName: "",
  message: "Checking local engine...",
  setupHint: "Download or import a local model to start local dictation.",
};

export const transcript: DictationTranscript = {
  rawText: "hello world",
  finalizedText: "Hello world.",
  language: "en",
  profileUsed: "balanced",
  fallbackUsed: false,
};

export function makeHarness(options: { settings?: Partial<AppSettings>; status?: QuirenStatus; platform?: string } = {}) {
  const settings: AppSettings = { ...defaultSettings(), onboardingCompleted: true, ...options.settings };
  const h = {
    settings,
    status: options.status ?? readyStatus,
    held: new Set<WaitName>(),
    gates: new Map<WaitName, Gate[]>(),
    calls: [] as Array<{ name: WaitName; args: unknown[] }>,
    cues: [] as string[],
    pushes: [] as DictationPush[],
    usage: [] as DictationUsageEvent[],
    saved: [] as SessionFields[],
    levels: [] as number[][],
    settingsOpened: 0,
    companionEnabled: 0,
    engineRefreshes: 0,
    clock: 1_700_000_000_000,
    newestSession: null as string | null,
    // answers of the calls that are not held
    answers: {
      handle: {} as Partial<RecorderHandle>,
      recording: new Blob(["RIFF"], { type: "audio/wav" }),
      transcript: transcript as DictationTranscript,
      paste: { pasted: true, copied: true, method: "windows-sendinput" } as unknown,
      copy: { copied: true, method: "clipboard" } as unknown,
      marker: { kind: "text", signature: "0123456789abcdef" } as unknown,
    },
  };

  // A call that answers with `answer()` (a thrown or Error answer fails it), or parks when held.
  function wait<T>(name: WaitName, args: unknown[], answer: () => unknown): Promise<T> {
    h.calls.push({ name, args });
    if (h.held.has(name)) {
      return new Promise<T>((resolve, reject) => {
        const list = h.gates.get(name) ?? [];
        list.push({ resolve: (v) => resolve(v === undefined ? (answer() as T) : (v as T)), reject });
        h.gates.set(name, list);
      });
    }
    return Promise.resolve().then(() => {
      const value = answer();
      if (value instanceof Error) throw value;
      return value as T;
    });
  }

  let idCount = 0;
  const deps: DictationDeps = {
    settings: () => h.settings,
    engineStatus: () => h.status,
    currentModelId: () => "base",
    platform: () => options.platform ?? "linux",
    appVersion: () => "0.3.57",
    texts: () => textsFor(h.settings.displayLocale),
    now: () => h.clock,
    newLocalId: (prefix) => `${prefix}_${++idCount}`,
    yieldToEvents: () => wait("yield", [], () => undefined),
    pause: (ms) => wait("pause", [ms], () => undefined),
    startRecorder: (source, _levels, opts) =>
      wait("startRecorder", [source, opts], () => {
        const handle: RecorderHandle = {
          startedAt: h.clock,
          format: "wav",
          source,
          deviceName: null,
          requestedDeviceMissing: false,
          stop: () => wait("stop", [], () => h.answers.recording),
          ...h.answers.handle,
        };
        return handle;
      }),
    sendLevels: (bands) => h.levels.push(bands),
    clipboardMarker: () => wait("marker", [], () => h.answers.marker),
    pasteText: (text, marker) => wait("paste", [text, marker], () => h.answers.paste),
    copyText: (text) => wait("copy", [text], () => h.answers.copy),
    saveSession: (fields) => wait("save", [fields], () => void h.saved.push(fields)),
    newestSessionText: () => h.newestSession,
    transcribeLocal: (recording, opts) => wait("transcribeLocal", [recording, opts], () => h.answers.transcript),
    transcribeNimbra: (recording, opts) => wait("transcribeNimbra", [recording, opts], () => h.answers.transcript),
    countWords: (text) => text.trim().split(/\s+/).filter(Boolean).length,
    refreshEngineStatus: () => void h.engineRefreshes++,
    playCue: (cue) => void h.cues.push(cue),
    pushCompanion: (values) => void h.pushes.push(values),
    reportUsage: (event) => void h.usage.push(event),
    enableCompanion: () => void h.companionEnabled++,
    openSettings: () => void h.settingsOpened++,
    waitForPaint: () => wait("paint", [], () => undefined),
    formatShortcut,
  };
  const controller = new DictationController(deps);

  return {
    h,
    controller,
    hold(...names: WaitName[]) {
      for (const n of names) h.held.add(n);
    },
    release(name: WaitName) {
      h.held.delete(name);
    },
    // Opens (or fails) the oldest parked call of that name, then lets the page run on.
    async open(name: WaitName, value?: unknown) {
      const gate = h.gates.get(name)?.shift();
      if (!gate) throw new Error(`nothing waits on ${name}`);
      gate.resolve(value);
      await settle();
    },
    async fail(name: WaitName, error: unknown) {
      const gate = h.gates.get(name)?.shift();
      if (!gate) throw new Error(`nothing waits on ${name}`);
      gate.reject(error);
      await settle();
    },
    waiting(name: WaitName) {
      return h.gates.get(name)?.length ?? 0;
    },
    count(name: WaitName) {
      return h.calls.filter((c) => c.name === name).length;
    },
    argsOf(name: WaitName, index = 0) {
      return h.calls.filter((c) => c.name === name)[index]?.args;
    },
  };
}

export type Harness = ReturnType<typeof makeHarness>;

// Runs every promise continuation that is ready.
export async function settle(): Promise<void> {
  for (let i = 0; i < 20; i++) await Promise.resolve();
}

export function disconnected(name: string) {
  return new MicrophoneDisconnectedError(
    name,
    `The microphone ${name} was disconnected during recording. Reconnect it, or choose another one in Settings › Engine, and try again.`,
  );
}
