// The one shape a usage event may have. The check is strict: a field it does not know makes the
// payload invalid, so nothing the interface adds by mistake (least of all text) can be sent.
import { speechLanguages } from "../bridge/native_types";

export const analyticsEvents = [
  "app_first_open", "onboarding_started", "onboarding_completed",
  "permission_prompted", "permission_granted", "permission_denied",
  "model_download_started", "model_download_completed", "benchmark_completed", "model_download_failed",
  "dictation_completed", "dictation_failed", "paste_completed",
] as const;
export type AnalyticsEvent = (typeof analyticsEvents)[number];

// Milestones are kept in the outbox until the service has them, and carry an event id so that a
// milestone sent twice is recognisable.
export const milestoneEvents: readonly AnalyticsEvent[] = ["app_first_open", "onboarding_started", "onboarding_completed"];

export const analyticsErrorCodes = [
  "mic_permission_denied", "mic_unavailable", "recording_failed", "model_not_ready", "model_load_failed",
  "model_download_failed", "model_integrity_failed", "disk_space_insufficient", "transcription_failed",
  "invalid_nimbra_audio", "invalid_nimbra_request", "nimbra_transcription_failed", "nimbra_unavailable",
  "paste_failed", "unknown",
] as const;
export type AnalyticsErrorCode = (typeof analyticsErrorCodes)[number];

export const analyticsModelIds = [
  "tiny", "base", "small", "medium-q5_0", "large-v3-turbo-q5_0", "large-v3-turbo", "large-v3",
] as const;

export const analyticsPlatforms = ["macos", "windows", "linux", "web", "unknown"] as const;
export type AnalyticsPlatform = (typeof analyticsPlatforms)[number];

export type AnalyticsPayload = { event: AnalyticsEvent } & Partial<{
  anonymousIdHash: string;
  eventId: string;
  platform: AnalyticsPlatform;
  appVersion: string;
  privacyMode: "local-only" | "nimbra";
  provider: "local-whisper" | "nimbra";
  modelTier: "fast" | "medium" | "slow" | "unknown";
  modelId: (typeof analyticsModelIds)[number];
  language: string;
  mode: string;
  durationSeconds: number;
  wordCount: number;
  outcome: "pasted" | "copied" | "kept" | "discarded";
  errorCode: AnalyticsErrorCode;
}>;

type Rule = (value: unknown) => boolean;

const oneOf = (allowed: readonly string[]): Rule => (value) => typeof value === "string" && allowed.includes(value);
const wholeUpTo = (max: number): Rule => (value) =>
  typeof value === "number" && Number.isInteger(value) && value >= 0 && value <= max;
const optional = (rule: Rule): Rule => (value) => value === undefined || rule(value);

// `platform`, `durationSeconds` and `wordCount` have values the check assumes when absent; all of
// those values pass, so absence is simply allowed.
const rules: Record<string, Rule> = {
  event: oneOf(analyticsEvents),
  anonymousIdHash: optional((v) => typeof v === "string" && /^[0-9a-f]{64}$/.test(v)),
  eventId: optional((v) => typeof v === "string" && /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(v)),
  platform: optional(oneOf(analyticsPlatforms)),
  appVersion: optional((v) => typeof v === "string" && v.trim().length <= 160),
  privacyMode: optional(oneOf(["local-only", "nimbra"])),
  provider: optional(oneOf(["local-whisper", "nimbra"])),
  modelTier: optional(oneOf(["fast", "medium", "slow", "unknown"])),
  modelId: optional(oneOf(analyticsModelIds)),
  language: optional(oneOf(["auto", ...speechLanguages])),
  mode: optional(oneOf(["dictation", "email", "message", "raw", "prompt"])),
  durationSeconds: optional(wholeUpTo(86_400)),
  wordCount: optional(wholeUpTo(1_000_000)),
  outcome: optional(oneOf(["pasted", "copied", "kept", "discarded"])),
  errorCode: optional(oneOf(analyticsErrorCodes)),
};

export function isValidAnalyticsPayload(payload: unknown): payload is AnalyticsPayload {
  if (!payload || typeof payload !== "object" || Array.isArray(payload)) return false;
  const record = payload as Record<string, unknown>;
  if (Object.keys(record).some((key) => !Object.hasOwn(rules, key))) return false;
  if (!("event" in record)) return false;
  return Object.entries(rules).every(([key, rule]) => rule(record[key]));
}

export interface AnalyticsContext {
  platform: AnalyticsPlatform;
  appVersion?: string;
}

// Known fields first, in a fixed order; anything else is copied too so that the schema check sees it
// and drops the event, rather than the builder quietly cleaning it.
const copiedFields = [
  "privacyMode", "provider", "modelTier", "modelId", "language", "mode",
  "durationSeconds", "wordCount", "outcome", "errorCode",
] as const;

export function buildAnalyticsPayload(
  event: AnalyticsEvent,
  fields: Record<string, unknown>,
  context: AnalyticsContext,
  anonymousIdHash: string,
  eventId?: string,
): Record<string, unknown> {
  const payload: Record<string, unknown> = { event, anonymousIdHash, platform: context.platform };
  if (eventId) payload.eventId = eventId;
  if (context.appVersion) payload.appVersion = context.appVersion;
  for (const key of copiedFields) {
    const value = fields[key];
    if (value === undefined) continue;
    if (key === "modelId" && !(analyticsModelIds as readonly unknown[]).includes(value)) continue;
    payload[key] = value;
  }
  for (const [key, value] of Object.entries(fields)) {
    if (value !== undefined && !(key in payload) && key !== "event" && key !== "modelId") payload[key] = value;
  }
  return payload;
}
