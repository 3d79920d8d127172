// The tray icon's one-line status: what records now, or which engine the next recording will use.
import type { en } from "../texts/texts_en";
import type { CompanionEngine } from "./companion_snapshot";

export type TrayCopy = typeof en.tray;

export interface TrayStatus {
  statusLine: string;
  tooltip: string;
}

export function buildTrayStatus(
  selectedMode: CompanionEngine,
  activeEngine: CompanionEngine | null,
  phase: string,
  nimbraLocked: boolean,
  copy: TrayCopy,
): TrayStatus {
  const next: CompanionEngine = nimbraLocked ? "local" : selectedMode;
  let line: string;
  if (activeEngine && (phase === "recording" || phase === "processing")) {
    const nimbra = activeEngine === "nimbra";
    line = phase === "recording" ? (nimbra ? copy.recordingNimbra : copy.recordingLocal) : nimbra ? copy.processingNimbra : copy.processingLocal;
    if (next !== activeEngine) line += ` · ${next === "local" ? copy.nextRecordingLocal : copy.nextRecordingNimbra}`;
  } else if (nimbraLocked) {
    line = copy.idleLocalLocked;
  } else {
    line = selectedMode === "nimbra" ? copy.idleNimbra : copy.idleLocal;
  }
  return { statusLine: line, tooltip: line };
}
