// Which engine a new dictation records for. The lock wins over the chosen mode, so a locked Nimbra
// never receives a recording; the on-device engine must report ready before a start is allowed.
import type { DictationEngine } from "./dictation_state";

export type StartDecision = { kind: "start"; engine: DictationEngine } | { kind: "blocked"; reason: "local-setup" };

export function decideDictationStart(
  selectedMode: DictationEngine,
  nimbraLocked: boolean,
  localEngineReady: boolean,
): StartDecision {
  const engine: DictationEngine = nimbraLocked ? "local" : selectedMode;
  if (engine === "nimbra") return { kind: "start", engine: "nimbra" };
  return localEngineReady ? { kind: "start", engine: "local" } : { kind: "blocked", reason: "local-setup" };
}
