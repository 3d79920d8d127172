// The dictation state other parts of the page read: one phase for the whole window, the live text,
// the status and paste lines. Plain data; the controller is the only writer.
import type { StatusOrigin, StatusTranslation } from "../app/status_message";

export type DictationPhase = "idle" | "recording" | "processing" | "complete" | "blocked" | "error";
export type DictationEngine = "local" | "nimbra";
export type PasteOutcome = "pasted" | "copied" | "kept";

export interface DictationState {
  phase: DictationPhase;
  blockedReason: "local-setup" | null;
  activeEngine: DictationEngine | null;
  recordingStartedAt: number | null;
  isDictating: boolean;
  liveText: string;
  statusMessage: string;
  // Who wrote the status line and how to write it in another display language (status_message.ts).
  statusOrigin: StatusOrigin | null;
  statusTranslation: StatusTranslation | null;
  pasteStatus: string;
  pasteOutcome: PasteOutcome | null;
}

export const initialDictationState: DictationState = {
  phase: "idle",
  blockedReason: null,
  activeEngine: null,
  recordingStartedAt: null,
  isDictating: false,
  liveText: "",
  statusMessage: "",
  statusOrigin: null,
  statusTranslation: null,
  pasteStatus: "",
  pasteOutcome: null,
};

// The values of one companion push: the current state with the moment's values in place.
export interface DictationPush {
  phase: DictationPhase;
  liveText: string;
  statusMessage: string;
  pasteStatus: string;
  pasteOutcome: PasteOutcome | null;
  recordingStartedAt: number | null;
  activeEngine: DictationEngine | null;
}

export const recordingNotice: Record<DictationEngine, string> = {
  local: "Recording locally. Stop to transcribe with the on-device engine.",
  nimbra: "Recording for Nimbra. Stop to upload this audio for faster transcription.",
};
