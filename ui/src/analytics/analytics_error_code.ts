// The error code an event reports for a failure at a stage. A code the error carries wins; at the
// transcription stage an unknown code can only have come from the cloud service's reply.
import { analyticsErrorCodes, type AnalyticsErrorCode } from "./analytics_schema";

const byStage: Record<string, AnalyticsErrorCode> = {
  permission: "mic_permission_denied",
  recording: "recording_failed",
  model: "model_not_ready",
  transcription: "transcription_failed",
  paste: "paste_failed",
};

export function analyticsErrorCode(stage: string, error: unknown): AnalyticsErrorCode {
  const code = error && typeof error === "object" ? (error as { code?: unknown }).code : undefined;
  if (code !== undefined && code !== null) {
    const text = String(code);
    if ((analyticsErrorCodes as readonly string[]).includes(text)) return text as AnalyticsErrorCode;
    if (stage === "transcription") return "nimbra_unavailable";
  }
  return Object.hasOwn(byStage, stage) ? byStage[stage] : "unknown";
}
