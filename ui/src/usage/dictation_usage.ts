// What a dictation tells the usage statistics: its outcome, its failures by stage, and the outcome
// of each recording stop for the microphone-permission report. The statistics module applies its own
// consent check, error codes and schema; nothing here reaches the network while they are off.
import { analyticsEmitter, storedAnalyticsSettings } from "../analytics/analytics_instance";
import { reportDictation, type MicrophoneStates } from "../analytics/dictation_analytics";
import { browserMicrophonePermission, readPermissionStatuses } from "../bridge/commands";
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

async function readMicrophone(): Promise<MicrophoneStates> {
  const [statuses, webView] = await Promise.all([readPermissionStatuses(), browserMicrophonePermission()]);
  return { native: statuses.microphoneNative ?? statuses.microphone, webView, merged: statuses.microphone };
}

export function reportDictationUsage(event: DictationUsageEvent): void {
  reportDictation(event, {
    emit: (name, fields) => analyticsEmitter().emit(name, fields),
    settings: storedAnalyticsSettings,
    readMicrophone,
  });
}
