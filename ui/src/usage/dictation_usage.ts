// What a dictation tells the usage statistics: its outcome, its failures by stage, and the outcome
// of each recording stop for the microphone-permission report. Sending nothing yet: the statistics
// module takes these over, with its own consent check, error codes and schema.
import type { PasteOutcome } from "../dictation/dictation_state";

export type DictationFailureStage = "recording" | "transcription" | "paste";

export type DictationUsageEvent =
  | { event: "dictation_failed"; stage: DictationFailureStage; error: unknown; privacyMode: string; provider: string }
  | {
      event: "dictation_completed";
      outcome: PasteOutcome;
      durationSeconds: number;
      wordCount: number;
      privacyMode: string;
      provider: string;
      language: string;
    }
  | { event: "paste_completed" }
  // A recording stop: `error` null when it gave audio.
  | { event: "recording_outcome"; error: unknown };

export function reportDictationUsage(_event: DictationUsageEvent): void {
  // Filled in by the usage statistics.
}
