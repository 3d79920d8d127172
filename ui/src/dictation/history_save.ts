// Saving a finished dictation to the local history: the record gets its id and creation time here,
// and the retention is applied afterwards without holding up the dictation.
import type { LocalSession, PruneResult } from "../bridge/native_types";
import { retentionPolicy, type AppSettings } from "../settings/settings_store";

export type SessionFields = Omit<LocalSession, "id" | "createdAt">;

export interface HistorySaveDeps {
  newLocalId(prefix: string): string;
  now(): number;
  saveSession(session: LocalSession): Promise<void>;
  pruneSessions(maxAgeDays: number | null, maxCount: number): Promise<PruneResult>;
  // The page's session list follows every save and every prune that removed something.
  onSaved?(session: LocalSession): void;
  onPruned?(): void;
}

export async function saveDictationSession(
  fields: SessionFields,
  retention: AppSettings["historyRetention"],
  deps: HistorySaveDeps,
): Promise<LocalSession> {
  const f = fields;
  const session: LocalSession = {
    id: deps.newLocalId("session"),
    title: f.title,
    mode: f.mode,
    language: f.language,
    privacyMode: f.privacyMode,
    provider: f.provider,
    createdAt: new Date(deps.now()).toISOString(),
    durationSeconds: f.durationSeconds,
    wordCount: f.wordCount,
    rawText: f.rawText,
    text: f.text,
  };
  await deps.saveSession(session);
  deps.onSaved?.(session);
  const policy = retentionPolicy(retention);
  if (policy)
    deps
      .pruneSessions(policy.maxAgeDays, policy.maxCount)
      .then((r) => r.deleted > 0 && deps.onPruned?.())
      .catch(() => {});
  return session;
}
