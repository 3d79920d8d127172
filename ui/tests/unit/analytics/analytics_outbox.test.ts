import { describe, expect, it } from "vitest";
import { AnalyticsOutbox, maxOutboxAgeMs, outboxKey } from "../../../src/analytics/analytics_outbox";
import type { AnalyticsPayload } from "../../../src/analytics/analytics_schema";
import { MemoryStorage } from "../memory_storage";

const day = 86_400_000;

function outboxAt(start: number) {
  const storage = new MemoryStorage();
  const clock = { now: start };
  return { storage, clock, outbox: new AnalyticsOutbox(() => storage, () => clock.now) };
}

const payload = (event: string, eventId?: string) => ({ event, ...(eventId ? { eventId } : {}) }) as AnalyticsPayload;

describe("analytics outbox", () => {
  it("keeps one entry per event name, with the first event id", () => {
    const { outbox, clock, storage } = outboxAt(1_000);
    outbox.upsert("onboarding_started", payload("onboarding_started", "id-1"));
    clock.now = 2_000;
    const stored = outbox.upsert("onboarding_started", payload("onboarding_started", "id-2"));
    expect(stored.eventId).toBe("id-1");
    expect(JSON.parse(storage.getItem(outboxKey)!)).toEqual([{ key: "onboarding_started", payload: stored, ts: 2_000 }]);
  });

  it.each([
    ["the stored one", "old", "new", "old"],
    ["the new one when none is stored", undefined, "new", "new"],
    ["none when neither has one", undefined, undefined, undefined],
  ])("keeps %s as event id", (_name, first, second, expected) => {
    const { outbox } = outboxAt(0);
    outbox.upsert("k", payload("k", first));
    expect(outbox.upsert("k", payload("k", second)).eventId).toBe(expected);
    if (expected === undefined) expect(outbox.read()[0].payload).not.toHaveProperty("eventId");
  });

  it("evicts the oldest when a 51st distinct entry arrives", () => {
    const { outbox, clock } = outboxAt(0);
    for (let i = 0; i < 51; i += 1) {
      clock.now = 10_000 - i; // stored in reverse age order: the first entry is the newest
      outbox.upsert(`e${i}`, payload(`e${i}`));
    }
    const keys = outbox.read().map((entry) => entry.key);
    expect(keys).toHaveLength(50);
    expect(keys).toContain("e0");
    expect(keys).not.toContain("e50");
  });

  it.each([
    ["exactly 30 days old", maxOutboxAgeMs, 1],
    ["one millisecond older", maxOutboxAgeMs + 1, 0],
    ["31 days old", 31 * day, 0],
  ])("an entry %s is kept or dropped at the next read", (_name, age, count) => {
    const { outbox, clock } = outboxAt(0);
    outbox.upsert("onboarding_started", payload("onboarding_started"));
    clock.now = age;
    expect(outbox.read()).toHaveLength(count);
  });

  it.each([
    ["not JSON", "{oops"],
    ["not an array", '{"key":"a"}'],
    ["entries of the wrong shape", '[{"key":1,"payload":{},"ts":1},{"key":"a","payload":[],"ts":1},{"key":"b","payload":{},"ts":"1"},null]'],
  ])("ignores stored content that is %s", (_name, text) => {
    const { outbox, storage } = outboxAt(0);
    storage.setItem(outboxKey, text);
    expect(outbox.read()).toEqual([]);
  });

  it("keeps the well-formed entries next to broken ones", () => {
    const { outbox, storage } = outboxAt(5);
    storage.setItem(outboxKey, '[{"key":"a","payload":{"event":"a"},"ts":1},{"key":2}]');
    expect(outbox.read().map((entry) => entry.key)).toEqual(["a"]);
  });

  it("lives in memory when there is no local storage, and ignores failing storage", () => {
    const memory = new AnalyticsOutbox(() => undefined, () => 0);
    memory.upsert("a", payload("a"));
    expect(memory.read()).toHaveLength(1);
    const broken = new AnalyticsOutbox(() => {
      throw new Error("denied");
    }, () => 0);
    expect(() => broken.upsert("a", payload("a"))).not.toThrow();
    expect(broken.read()).toEqual([]);
  });

  it("flushes app_first_open first, then the rest oldest first, and keeps what was rejected", async () => {
    const { outbox, clock } = outboxAt(0);
    for (const [key, at] of [["onboarding_completed", 3], ["onboarding_started", 1], ["app_first_open", 5]] as const) {
      clock.now = at;
      outbox.upsert(key, payload(key));
    }
    const order: string[] = [];
    await outbox.flush(async (p) => {
      order.push(p.event);
      return p.event !== "onboarding_started";
    });
    expect(order).toEqual(["app_first_open", "onboarding_started", "onboarding_completed"]);
    expect(outbox.read().map((entry) => entry.key)).toEqual(["onboarding_started"]);
  });

  it("stops a flush at a rejected app_first_open", async () => {
    const { outbox } = outboxAt(0);
    outbox.upsert("onboarding_started", payload("onboarding_started"));
    outbox.upsert("app_first_open", payload("app_first_open"));
    const order: string[] = [];
    await outbox.flush(async (p) => (order.push(p.event), false));
    expect(order).toEqual(["app_first_open"]);
    expect(outbox.read()).toHaveLength(2);
  });
});
