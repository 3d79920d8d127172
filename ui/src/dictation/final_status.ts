// The lines a finished dictation leaves behind: the engine line, the paste line and outcome, and
// the final status, whose first matching rule wins. Pure, so the table can be checked case by case.
import type { DictationEngine, PasteOutcome } from "./dictation_state";

export interface EngineLineInput {
  engine: DictationEngine;
  fallbackUsed: boolean;
  slowWarning?: string;
  profileUsed?: string;
  selectedTier: string;
}

export function engineLine(r: EngineLineInput): string {
  if (r.engine === "nimbra")
    return r.fallbackUsed ? "Nimbra completed through the backup route." : "Nimbra transcription completed.";
  if (r.fallbackUsed) return `Local transcription completed with fast fallback after ${r.selectedTier} profile failed.`;
  if (r.slowWarning) return r.slowWarning;
  return `Local transcription completed with ${r.profileUsed ?? "balanced"} profile.`;
}

export interface PasteReport {
  pasted: boolean;
  copied: boolean;
  method: string;
}

export function isKept(result: PasteReport | null): boolean {
  return result?.method === "clipboard-changed-kept";
}

export function pasteLine(result: PasteReport | null): string {
  if (result?.pasted) return "Pasted into active app";
  if (isKept(result)) return "Kept in Parlune";
  if (result?.copied) return "Copied to clipboard";
  return "Transcript kept in Parlune";
}

export function pasteOutcomeOf(result: PasteReport | null): PasteOutcome {
  if (result?.pasted) return "pasted";
  if (result?.copied && !isKept(result)) return "copied";
  return "kept";
}

export interface FinalStatusInput {
  engineLine: string;
  result: PasteReport | null;
  // Set when both the paste and the copy fallback failed.
  pasteFailureText: string | null;
  // Set when the paste failed (whether or not the copy then worked).
  pasteError: string | null;
  saveError: string | null;
  saving: boolean;
  // The paste-last shortcut as shown to the user; empty when none is set.
  pasteLastShortcut: string;
}

export function finalStatus(s: FinalStatusInput): string {
  const line = s.engineLine;
  if (s.pasteFailureText !== null && s.saveError !== null)
    return `${line} Transcript is shown here, but paste/copy failed (${s.pasteFailureText}) and history could not be saved (${s.saveError}).`;
  if (s.pasteFailureText !== null) return `${line} Transcript is shown here, but could not be pasted or copied: ${s.pasteFailureText}`;
  if (s.saveError !== null) return `${line} Transcript is ready, but history could not be saved: ${s.saveError}`;
  if (s.pasteError !== null && s.result?.copied)
    return `${line} Auto paste failed (${s.pasteError}), so Parlune copied the transcript to the clipboard.`;
  if (isKept(s.result)) return `${line} You copied something while Parlune was transcribing, so the transcript was not pasted. ${keptHint(s)}`;
  if (s.result?.copied) return line;
  return `${line} Transcript is available in Parlune, but could not be copied to the clipboard.`;
}

function keptHint(s: FinalStatusInput): string {
  if (s.pasteLastShortcut.trim() !== "") return `Press ${s.pasteLastShortcut} to paste it.`;
  return s.saving ? "You can paste it from History." : "Open Parlune to copy it.";
}
