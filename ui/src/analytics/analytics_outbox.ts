// Milestone events waiting for the service, one entry per event name, in local storage; in memory
// for the page's lifetime when the web view has no local storage. Storage failures and unreadable
// content are ignored: the outbox is a best effort, never a reason to fail.
import type { AnalyticsPayload } from "./analytics_schema";

export const outboxKey = "parlune-analytics-outbox";
export const maxOutboxEntries = 50;
export const maxOutboxAgeMs = 2_592_000_000;

export interface OutboxEntry {
  key: string;
  payload: AnalyticsPayload;
  ts: number;
}

export type OutboxSender = (payload: AnalyticsPayload) => Promise<boolean>;

function isEntry(value: unknown): value is OutboxEntry {
  if (!value || typeof value !== "object") return false;
  const { key, payload, ts } = value as Record<string, unknown>;
  const payloadIsObject = !!payload && typeof payload === "object" && !Array.isArray(payload);
  return typeof key === "string" && payloadIsObject && typeof ts === "number";
}

export class AnalyticsOutbox {
  private memory = "[]";

  constructor(
    private readonly storage: () => Storage | undefined,
    private readonly now: () => number,
  ) {}

  read(): OutboxEntry[] {
    let parsed: unknown;
    try {
      parsed = JSON.parse(this.readText() ?? "[]");
    } catch {
      return [];
    }
    if (!Array.isArray(parsed)) return [];
    const now = this.now();
    return parsed.filter(isEntry).filter((entry) => now - entry.ts <= maxOutboxAgeMs);
  }

  // The first event id given to a milestone is kept, so the service can tell a resend.
  upsert(key: string, payload: AnalyticsPayload): AnalyticsPayload {
    const entries = this.read();
    const existing = entries.find((entry) => entry.key === key);
    const stored: AnalyticsPayload = { ...payload };
    const eventId = existing?.payload.eventId ?? payload.eventId;
    if (eventId === undefined) delete stored.eventId;
    else stored.eventId = eventId;
    const kept = entries.filter((entry) => entry.key !== key);
    kept.push({ key, payload: stored, ts: this.now() });
    while (kept.length > maxOutboxEntries) kept.splice(oldestIndex(kept), 1);
    this.write(kept);
    return stored;
  }

  remove(key: string): void {
    this.write(this.read().filter((entry) => entry.key !== key));
  }

  clear(): void {
    this.write([]);
  }

  // app_first_open goes first: the service must know the installation before the rest means anything,
  // so a rejected first open stops the flush.
  async flush(send: OutboxSender): Promise<void> {
    const entries = this.read().sort((a, b) => firstOpenFirst(a, b) || a.ts - b.ts);
    for (const entry of entries) {
      const accepted = await send(entry.payload);
      if (accepted) this.remove(entry.key);
      else if (entry.key === "app_first_open") return;
    }
  }

  private readText(): string | null {
    try {
      const store = this.storage();
      return store ? store.getItem(outboxKey) : this.memory;
    } catch {
      return null;
    }
  }

  private write(entries: OutboxEntry[]): void {
    const text = JSON.stringify(entries);
    try {
      const store = this.storage();
      if (store) store.setItem(outboxKey, text);
      else this.memory = text;
    } catch {
      // A full or refused storage leaves the outbox as it was.
    }
  }
}

function oldestIndex(entries: OutboxEntry[]): number {
  let oldest = 0;
  entries.forEach((entry, index) => {
    if (entry.ts < entries[oldest].ts) oldest = index;
  });
  return oldest;
}

function firstOpenFirst(a: OutboxEntry, b: OutboxEntry): number {
  return Number(b.key === "app_first_open") - Number(a.key === "app_first_open");
}
