// History of the web preview, kept in the browser's local storage under "parlune-local-sessions",
// newest first, at most 100 entries. Corrupt values are repaired silently on the next listing.
import { isSpeechLanguage, type LocalSession, type PruneResult } from "./native_types";

export const previewSessionsKey = "parlune-local-sessions";
const cap = 100;
const modes = ["dictation", "email", "message", "raw", "prompt"];

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

export function isStoredSession(value: unknown): value is LocalSession {
  if (!value || typeof value !== "object" || Array.isArray(value)) return false;
  const s = value as Record<string, unknown>;
  return (
    typeof s.id === "string" &&
    typeof s.title === "string" &&
    typeof s.createdAt === "string" &&
    typeof s.text === "string" &&
    typeof s.durationSeconds === "number" &&
    typeof s.wordCount === "number" &&
    typeof s.mode === "string" &&
    modes.includes(s.mode) &&
    isSpeechLanguage(s.language) &&
    (s.privacyMode === "local-only" || s.privacyMode === "nimbra") &&
    (s.provider === "local-whisper" || s.provider === "nimbra") &&
    (!("rawText" in s) || s.rawText === undefined || typeof s.rawText === "string")
  );
}

function write(store: Storage, sessions: LocalSession[]): void {
  if (sessions.length === 0) store.removeItem(previewSessionsKey);
  else store.setItem(previewSessionsKey, JSON.stringify(sessions));
}

export function listPreviewSessions(): LocalSession[] {
  const store = storage();
  if (!store) return [];
  const text = store.getItem(previewSessionsKey);
  if (text === null) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    store.removeItem(previewSessionsKey);
    return [];
  }
  if (!Array.isArray(parsed)) {
    store.removeItem(previewSessionsKey);
    return [];
  }
  const kept = parsed.filter(isStoredSession);
  if (kept.length !== parsed.length) write(store, kept.slice(0, cap));
  return kept.slice(0, cap);
}

export function savePreviewSession(session: LocalSession): void {
  const store = storage();
  if (!store) return;
  const others = listPreviewSessions().filter((s) => s.id !== session.id);
  write(store, [session, ...others].slice(0, cap));
}

export function prunePreviewSessions(maxAgeDays: number | null, maxCount: number, now = Date.now()): PruneResult {
  const store = storage();
  if (!store) return { deleted: 0 };
  const before = listPreviewSessions();
  const cutoff = maxAgeDays === null ? null : new Date(now - maxAgeDays * 86_400_000).toISOString();
  const kept = before.filter((s) => cutoff === null || s.createdAt >= cutoff).slice(0, Math.max(0, maxCount));
  write(store, kept);
  return { deleted: before.length - kept.length };
}

export function deletePreviewSession(sessionId: string): void {
  const store = storage();
  if (!store) return;
  write(store, listPreviewSessions().filter((s) => s.id !== sessionId));
}

export function clearPreviewSessions(): void {
  storage()?.removeItem(previewSessionsKey);
}
