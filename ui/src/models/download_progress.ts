// The progress of one model download, folded from the native download events. Events of other
// models are ignored here, so several downloads never mix; the remaining-time estimate keeps its
// own reference point, taken when the download is first seen running.

export type DownloadPhase = "idle" | "downloading" | "done" | "failed" | "cancelled";

export interface DownloadProgress {
  phase: DownloadPhase;
  receivedBytes: number;
  totalBytes: number;
  source: "mirror" | "upstream" | null;
  message: string;
}

export const downloadEvents = {
  progress: "quiren-download-progress",
  done: "quiren-download-done",
  failed: "quiren-download-failed",
  cancelled: "quiren-download-cancelled",
} as const;

export const idleProgress: DownloadProgress = { phase: "idle", receivedBytes: 0, totalBytes: 0, source: null, message: "" };

type Payload = Record<string, unknown>;

// Listeners may be handed the event object or its bare payload.
export function downloadPayload(message: unknown): Payload {
  if (!message || typeof message !== "object") return {};
  const value = message as Payload;
  if ("payload" in value && "event" in value) return value.payload && typeof value.payload === "object" ? (value.payload as Payload) : {};
  return value;
}

function count(value: unknown): number {
  const n = typeof value === "number" ? value : Number(value ?? 0);
  return Number.isFinite(n) && n > 0 ? n : 0;
}

function sourceOf(value: unknown): DownloadProgress["source"] {
  return value === "mirror" || value === "upstream" ? value : null;
}

export function reduceDownloadEvent(state: DownloadProgress, modelId: string, event: string, message: unknown): DownloadProgress {
  const payload = downloadPayload(message);
  if (!modelId || payload.modelId !== modelId) return state;
  switch (event) {
    case downloadEvents.progress:
      return { phase: "downloading", receivedBytes: count(payload.receivedBytes), totalBytes: count(payload.totalBytes), source: sourceOf(payload.source), message: "" };
    case downloadEvents.done:
      return { ...state, phase: "done" };
    case downloadEvents.failed:
      return { ...state, phase: "failed", message: payload.message == null ? "" : String(payload.message) };
    case downloadEvents.cancelled:
      return { ...state, phase: "cancelled" };
    default:
      return state;
  }
}

export interface EtaReference {
  timeMs: number;
  receivedBytes: number;
}

// Taken when the download is first seen running; forgotten in every other phase.
export function nextEtaReference(reference: EtaReference | null, progress: DownloadProgress, nowMs: number): EtaReference | null {
  if (progress.phase !== "downloading") return null;
  return reference ?? { timeMs: nowMs, receivedBytes: progress.receivedBytes };
}

export function downloadEtaText(progress: DownloadProgress, reference: EtaReference | null, nowMs: number): string {
  if (progress.phase !== "downloading" || progress.totalBytes <= 0 || !reference) return "";
  const elapsed = nowMs - reference.timeMs;
  const gained = progress.receivedBytes - reference.receivedBytes;
  if (elapsed < 5000 || gained <= 0) return "";
  const remaining = (progress.totalBytes - progress.receivedBytes) / (gained / elapsed);
  if (remaining < 45000) return "under a minute left";
  return `about ${Math.max(1, Math.round(remaining / 60000))} min left`;
}
