// The microphone-permission report: one "prompted" event, then one "granted" or "denied", each sent at
// most once per installation. The flags are set even while statistics are off, so that switching them
// on later does not report a permission answered long before.
import type { AnalyticsSettings } from "./analytics_emitter";
import type { AnalyticsEvent } from "./analytics_schema";

export type RecordingOutcome = "ok" | "permission" | "silent" | "no_audio";
export type MicrophoneClass = "granted" | "denied" | "no_audio";

// What the last stop of a recording says about the microphone; null for "nothing yet" or a failure
// that says nothing about it.
export function outcomeAfterStop(previous: RecordingOutcome | null, error: unknown): RecordingOutcome | null {
  if (error === null || error === undefined) return "ok";
  const name = error && typeof error === "object" ? (error as { name?: unknown }).name : undefined;
  if (name === "NotAllowedError") return "permission";
  const text = error instanceof Error ? error.message : String(error);
  if (text.includes("The microphone recording was silent")) return "silent";
  if (text.includes("No microphone audio was captured")) return "no_audio";
  return previous;
}

let lastRecordingOutcome: RecordingOutcome | null = null;

// Kept in memory only: it describes this page's recordings, nothing to remember across starts.
export function noteRecordingStop(error: unknown): void {
  lastRecordingOutcome = outcomeAfterStop(lastRecordingOutcome, error);
}

export function recordingOutcome(): RecordingOutcome | null {
  return lastRecordingOutcome;
}

export function classifyMicrophonePermission(
  nativeState: string | null | undefined,
  webViewState: string | null | undefined,
  outcome: RecordingOutcome | null = lastRecordingOutcome,
): MicrophoneClass | null {
  const fromNative = nativeState === "granted" || nativeState === "denied" || nativeState === "not-determined";
  const fromWebView = webViewState === "granted" || webViewState === "denied";
  const state = fromNative ? nativeState : fromWebView ? webViewState : null;
  if (state === "granted" || outcome === "ok") return "granted";
  if (state === "denied" || outcome === "permission") return "denied";
  if (outcome === "silent" || outcome === "no_audio") return "no_audio";
  return null;
}

export function reportPermissionEvents(
  observed: string | null | undefined,
  emit: (event: AnalyticsEvent) => void,
  settings: AnalyticsSettings,
): void {
  const state = observed === "no_audio" ? "denied" : observed;
  if (state !== "not-determined" && state !== "granted" && state !== "denied") return;
  const flags = settings.read();
  let prompted = flags.analyticsPermissionPromptedSent;
  let resolved = flags.analyticsPermissionResolvedSent;
  let emitted = false;
  if (!prompted) {
    emit("permission_prompted");
    prompted = emitted = true;
  }
  if (!resolved && state !== "not-determined") {
    emit(state === "granted" ? "permission_granted" : "permission_denied");
    resolved = emitted = true;
  }
  if (emitted) settings.update({ analyticsPermissionPromptedSent: prompted, analyticsPermissionResolvedSent: resolved });
}
