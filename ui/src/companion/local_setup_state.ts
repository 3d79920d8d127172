// The companion between dictations when the next recording would use the on-device engine and the
// engine status says it cannot run: the overlay shows the same setup-needed state as a refused
// start, so it never reads "ready" while the workbench asks for a model.
import type { CompanionDictationValues } from "./use_companion_link";
import type { LocalEngineLine } from "../app/workbench_lines";

export function withLocalSetupState(
  values: CompanionDictationValues,
  next: { transcriptionMode: "local" | "nimbra"; nimbraLocked: boolean },
  engine: LocalEngineLine,
): CompanionDictationValues {
  const nextIsLocal = next.nimbraLocked || next.transcriptionMode === "local";
  if (values.phase !== "idle" || values.activeEngine || !nextIsLocal || engine.state !== "setup-needed") return values;
  return { ...values, phase: "blocked", blockedReason: "local-setup", statusMessage: engine.message };
}
