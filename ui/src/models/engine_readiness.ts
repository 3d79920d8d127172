// What the page may claim about the on-device engine, decided from the last engine status alone, so
// the workbench, the companion and the tier cards never disagree: the engine is ready only when the
// status says so, and a model counts as the engine's only when the status found its file.
import type { QuirenStatus } from "../bridge/native_types";

export type LocalEngineState = "checking" | "ready" | "setup-needed";

// `arrived` is false while the shell still shows its placeholder status.
export function localEngineState(status: QuirenStatus, arrived: boolean): LocalEngineState {
  if (status.ready) return "ready";
  return arrived ? "setup-needed" : "checking";
}

// The id of the model the engine would run, or "" when the status found no model file. Without a
// model the status still names a default id, which must not count as installed or active.
export function engineModelId(status: QuirenStatus): string {
  return status.ready || status.modelPath ? status.modelId : "";
}
