// The first-run wizard's state and every change made to it, as one reducer, so that the step
// transitions (and "Skip setup" from each step) are plain data in and out.
import type { GpuInfo, HardwareProfile, InputDeviceList, ModelCatalogEntry, QuirenStatus, RunnableTiers } from "../bridge/native_types";

export type WizardStep = "choose" | "scan" | "pick" | "calibrate" | "done" | "hotkey" | "login" | "share";

export type TestPhase =
  | "idle"
  | "rebinding"
  | "arming"
  | "waiting"
  | "preparing"
  | "recording"
  | "processing"
  | "passed"
  | "no-speech"
  | "capture-failed"
  | "transcription-failed"
  | "unavailable"
  | "timeout";

export interface WizardState {
  step: WizardStep;
  profile: HardwareProfile | null;
  gpus: GpuInfo[];
  models: ModelCatalogEntry[];
  error: string;
  errorDetail: string | null;
  modelNote: string;
  working: boolean;
  workingLabel: string;
  progressModelId: string | null;
  cancelRequested: boolean;
  cancelling: boolean;
  pausedModelId: string | null;
  smallerModel: ModelCatalogEntry | null;
  downloadedModelId: string | null;
  engineStatus: QuirenStatus | null;
  tiers: RunnableTiers | null;
  testPhase: TestPhase;
  testTranscript: string;
  inputDevices: InputDeviceList | null;
}

export const initialWizardState: WizardState = {
  step: "choose",
  profile: null,
  gpus: [],
  models: [],
  error: "",
  errorDetail: null,
  modelNote: "",
  working: false,
  workingLabel: "",
  progressModelId: null,
  cancelRequested: false,
  cancelling: false,
  pausedModelId: null,
  smallerModel: null,
  downloadedModelId: null,
  engineStatus: null,
  tiers: null,
  testPhase: "idle",
  testTranscript: "",
  inputDevices: null,
};

export const downloadingLabel = "Downloading model...";
export const calibratingLabel = "Running quick calibration...";

export type WizardAction =
  | { type: "setUpLocal" }
  | { type: "skip" }
  | { type: "continue" }
  | { type: "scanned"; profile: HardwareProfile; gpus: GpuInfo[] }
  | { type: "scanFailed"; error: string }
  | { type: "modelsLoaded"; models: ModelCatalogEntry[] }
  | { type: "modelsFailed"; note: string }
  | { type: "setupStarted"; modelId: string }
  | { type: "downloadPaused"; modelId: string }
  | { type: "downloaded"; modelId: string; status: QuirenStatus }
  | { type: "calibrated"; tiers: RunnableTiers }
  | { type: "setupFailed"; error: string; detail: string | null; smallerModel: ModelCatalogEntry | null }
  | { type: "setupEnded" }
  | { type: "cancelRequested" }
  | { type: "testPhase"; phase: TestPhase }
  | { type: "testTranscript"; text: string }
  | { type: "inputDevices"; devices: InputDeviceList };

// `login` only exists where the shell can store a launch-at-login choice (the desktop runtime).
export function stepAfterHotkey(hasLogin: boolean): WizardStep {
  return hasLogin ? "login" : "share";
}

// What "Continue →" (and the answers of the last steps) move on to.
function nextStep(step: WizardStep, hasLogin: boolean): WizardStep {
  switch (step) {
    case "scan":
      return "pick";
    case "done":
      return "hotkey";
    case "hotkey":
      return stepAfterHotkey(hasLogin);
    case "login":
      return "share";
    default:
      return step;
  }
}

// Entering the shortcut test starts it fresh.
function enter(state: WizardState, step: WizardStep): WizardState {
  return step === "hotkey" ? { ...state, step, testPhase: "idle", testTranscript: "" } : { ...state, step };
}

export function reduceWizard(state: WizardState, action: WizardAction, hasLogin: boolean): WizardState {
  switch (action.type) {
    case "setUpLocal":
      return { ...state, error: "", step: "scan" };
    case "skip":
      return enter(state, stepAfterHotkey(hasLogin));
    case "continue":
      return enter(state, nextStep(state.step, hasLogin));
    case "scanned":
      return { ...state, profile: action.profile, gpus: action.gpus };
    case "scanFailed":
      return { ...state, error: action.error };
    case "modelsLoaded":
      return { ...state, models: action.models, modelNote: "" };
    case "modelsFailed":
      return { ...state, modelNote: action.note };
    case "setupStarted":
      return {
        ...state,
        working: true,
        error: "",
        errorDetail: null,
        smallerModel: null,
        pausedModelId: null,
        workingLabel: downloadingLabel,
        progressModelId: action.modelId,
        cancelRequested: false,
        cancelling: false,
      };
    case "downloadPaused":
      return { ...state, pausedModelId: action.modelId, step: "pick" };
    case "downloaded":
      return { ...state, engineStatus: action.status, downloadedModelId: action.modelId, workingLabel: calibratingLabel, step: "calibrate" };
    case "calibrated":
      return { ...state, tiers: action.tiers, step: "done" };
    case "setupFailed":
      return { ...state, error: action.error, errorDetail: action.detail, smallerModel: action.smallerModel, step: "pick" };
    case "setupEnded":
      return { ...state, working: false, workingLabel: "", progressModelId: null };
    case "cancelRequested":
      return state.progressModelId ? { ...state, cancelRequested: true, cancelling: true } : state;
    case "testPhase":
      return { ...state, testPhase: action.phase };
    case "testTranscript":
      return { ...state, testTranscript: action.text };
    case "inputDevices":
      return { ...state, inputDevices: action.devices };
  }
}

// The lit dot of the four-dot indicator.
export function litDot(step: WizardStep): number {
  if (step === "choose") return 1;
  if (step === "scan") return 2;
  if (step === "pick") return 3;
  return 4;
}

const runningPhases: readonly TestPhase[] = ["arming", "waiting", "preparing", "recording", "processing"];

export function testRunning(phase: TestPhase): boolean {
  return runningPhases.includes(phase);
}
