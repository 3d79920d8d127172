// What a dictation reports: its completion and failures as events, and after every stop of its
// recording the microphone-permission classification.
import { analyticsErrorCode } from "./analytics_error_code";
import type { AnalyticsEvent } from "./analytics_schema";
import type { AnalyticsFields, AnalyticsSettings } from "./analytics_emitter";
import { classifyMicrophonePermission, noteRecordingStop, reportPermissionEvents } from "./permission_events";

type Engine = { privacyMode: string; provider: string };

export type DictationReport =
  | ({ event: "dictation_failed"; stage: string; error: unknown } & Engine)
  | ({ event: "dictation_completed"; outcome: string; durationSeconds: number; wordCount: number; language: string } & Engine)
  | { event: "paste_completed" }
  // `error` is null when the stop gave audio.
  | { event: "recording_outcome"; error: unknown };

export interface MicrophoneStates {
  native: string | null | undefined;
  webView: string | null | undefined;
  // The merged state the permission read reports, used when the classification has no answer.
  merged: string | null | undefined;
}

export interface DictationAnalyticsDeps {
  emit(event: AnalyticsEvent, fields?: AnalyticsFields): void;
  settings: AnalyticsSettings;
  readMicrophone(): Promise<MicrophoneStates>;
}

// Fields are named one by one so that nothing else the controller hands over can reach a payload.
export function reportDictation(report: DictationReport, deps: DictationAnalyticsDeps): void {
  switch (report.event) {
    case "dictation_failed":
      deps.emit("dictation_failed", {
        errorCode: analyticsErrorCode(report.stage, report.error),
        privacyMode: report.privacyMode,
        provider: report.provider,
      });
      return;
    case "dictation_completed":
      deps.emit("dictation_completed", {
        outcome: report.outcome,
        durationSeconds: report.durationSeconds,
        wordCount: report.wordCount,
        privacyMode: report.privacyMode,
        provider: report.provider,
        language: report.language,
      });
      return;
    case "paste_completed":
      deps.emit("paste_completed");
      return;
    case "recording_outcome":
      noteRecordingStop(report.error);
      void classifyAfterStop(deps);
  }
}

// Also what a refresh of the native state that read the permissions calls.
export function reportMicrophoneStates(states: MicrophoneStates, deps: Pick<DictationAnalyticsDeps, "emit" | "settings">): void {
  const observed = classifyMicrophonePermission(states.native, states.webView) ?? states.merged;
  reportPermissionEvents(observed, (event) => deps.emit(event), deps.settings);
}

async function classifyAfterStop(deps: DictationAnalyticsDeps): Promise<void> {
  try {
    reportMicrophoneStates(await deps.readMicrophone(), deps);
  } catch {
    // Without a permission read there is nothing to classify; the next stop tries again.
  }
}
