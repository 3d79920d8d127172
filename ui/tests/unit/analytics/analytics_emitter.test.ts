import { describe, expect, it } from "vitest";
import { outboxKey } from "../../../src/analytics/analytics_outbox";
import { setUsageStatsEnabled, startUsageStats } from "../../../src/analytics/usage_stats_switch";
import { fakeAnalytics, idHash, settle } from "./fake_analytics";

const outboxKeys = (storage: Storage) =>
  (JSON.parse(storage.getItem(outboxKey) ?? "[]") as Array<{ key: string }>).map((entry) => entry.key);

describe("analytics emitter with statistics off", () => {
  it("builds, stores and sends nothing", async () => {
    const a = fakeAnalytics({ enabled: false });
    for (const event of ["app_first_open", "onboarding_started", "dictation_completed"] as const) a.emitter.emit(event);
    await a.emitter.bootstrapFirstOpen();
    await a.emitter.flushOutbox();
    await settle();
    expect(a.sent).toEqual([]);
    expect(a.storage.length).toBe(0);
    expect(a.hashCalls()).toBe(0);
    expect(a.debug).toEqual([]);
  });

  it("does not flush an outbox left from before", async () => {
    const a = fakeAnalytics({ enabled: true });
    a.emitter.emit("onboarding_started");
    await settle();
    a.flags.anonymousUsageStatsEnabled = false;
    await a.emitter.flushOutbox();
    expect(a.sent).toEqual([]);
  });

  it("stops an event whose setting was switched off while it was being built", async () => {
    const a = fakeAnalytics({ enabled: true, firstOpenSent: true });
    a.emitter.emit("onboarding_started");
    a.emitter.emit("paste_completed");
    a.flags.anonymousUsageStatsEnabled = false;
    await settle();
    expect(a.sent).toEqual([]);
    expect(a.storage.length).toBe(0);
  });
});

describe("first-open gating", () => {
  it("drops high-frequency events and queues milestones until app_first_open is accepted", async () => {
    const a = fakeAnalytics();
    a.emitter.emit("dictation_completed", { wordCount: 3 });
    a.emitter.emit("onboarding_started");
    await settle();
    expect(a.sent).toEqual([]);
    expect(a.debug).toEqual([
      '[analyticsEmitter] drop high-frequency "dictation_completed": first-open not yet confirmed',
      '[analyticsEmitter] queued "onboarding_started" until app_first_open confirmed',
    ]);
    const queuedId = JSON.parse(a.storage.getItem(outboxKey)!)[0].payload.eventId;

    await a.emitter.bootstrapFirstOpen();
    expect(a.sent.map((r) => r.payload.event)).toEqual(["app_first_open", "onboarding_started"]);
    expect(a.sent[1].payload.eventId).toBe(queuedId);
    expect(a.flags.analyticsFirstOpenSent).toBe(true);
    expect(outboxKeys(a.storage)).toEqual([]);
  });

  it.each([
    ["a 503 reply", 503],
    ["a 302 reply", 302],
    ["a network error", 0],
  ])("keeps app_first_open with its event id after %s, and sends nothing after it", async (_name, status) => {
    const a = fakeAnalytics();
    a.emitter.emit("onboarding_started");
    await settle();
    a.status.app_first_open = status;
    await a.emitter.bootstrapFirstOpen();
    await a.emitter.flushOutbox();
    expect(a.sent.map((r) => r.payload.event)).toEqual(["app_first_open", "app_first_open"]);
    expect(a.sent[0].payload.eventId).toBe(a.sent[1].payload.eventId);
    expect(a.flags.analyticsFirstOpenSent).toBe(false);
    expect(outboxKeys(a.storage).sort()).toEqual(["app_first_open", "onboarding_started"]);

    delete a.status.app_first_open;
    await a.emitter.flushOutbox();
    expect(a.flags.analyticsFirstOpenSent).toBe(true);
    expect(outboxKeys(a.storage)).toEqual([]);
  });

  it("does not bootstrap again once the first open was accepted", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    await startUsageStats(a.emitter);
    expect(a.sent).toEqual([]);
  });

  it("sends a milestone at once after confirmation and keeps it until accepted", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    a.status.onboarding_completed = 500;
    a.emitter.emit("onboarding_completed");
    await settle();
    expect(a.sent).toHaveLength(1);
    expect(outboxKeys(a.storage)).toEqual(["onboarding_completed"]);
  });

  it("sends other events once, without outbox or retry", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    a.status.paste_completed = 500;
    a.emitter.emit("paste_completed");
    await settle();
    await a.emitter.flushOutbox();
    expect(a.sent).toHaveLength(1);
    expect(a.storage.getItem(outboxKey)).toBeNull();
  });
});

describe("what is sent", () => {
  it("posts the payload's JSON to the service path with keepalive", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    a.emitter.emit("dictation_completed", {
      outcome: "pasted", durationSeconds: 4, wordCount: 9, privacyMode: "local-only", provider: "local-whisper", language: "en",
    });
    await settle();
    const [request] = a.sent;
    expect(request.url).toBe("http://127.0.0.1:8799/v1/analytics/events");
    expect(request.init).toMatchObject({ method: "POST", headers: { "content-type": "application/json" }, keepalive: true });
    expect(request.payload).toEqual({
      event: "dictation_completed", anonymousIdHash: idHash, platform: "linux", appVersion: "1.2.3",
      privacyMode: "local-only", provider: "local-whisper", language: "en", durationSeconds: 4, wordCount: 9, outcome: "pasted",
    });
  });

  it("gives milestones a fresh event id and other events none", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    a.emitter.emit("onboarding_started");
    a.emitter.emit("permission_prompted");
    await settle();
    expect(a.sent[0].payload.eventId).toMatch(/^00000000-0000-4000-8000-/);
    expect(a.sent[1].payload).not.toHaveProperty("eventId");
  });

  it.each([
    [{ raw_text: "hello" }, '[analyticsEmitter] drop: forbidden fields in payload: raw_text'],
    [{ extra: [{ Transcript: "x" }], prompt: "p" }, '[analyticsEmitter] drop: forbidden fields in payload: extra.0.Transcript, prompt'],
    [{ durationSeconds: 86_401 }, '[analyticsEmitter] drop: schema invalid for event "dictation_completed"'],
    [{ wordCount: 1_000_001 }, '[analyticsEmitter] drop: schema invalid for event "dictation_completed"'],
    [{ sessionId: "s-1" }, '[analyticsEmitter] drop: schema invalid for event "dictation_completed"'],
  ])("drops %j, never correcting it", async (fields, text) => {
    const a = fakeAnalytics({ firstOpenSent: true });
    a.emitter.emit("dictation_completed", fields);
    await settle();
    expect(a.sent).toEqual([]);
    expect(a.debug).toEqual([text]);
  });

  it("forgets a failed identifier hash so the next event tries again, and reuses a good one", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    a.hashFailures.remaining = 1;
    a.emitter.emit("paste_completed");
    await settle();
    expect(a.debug).toEqual(['[analyticsEmitter] unexpected error in emit("paste_completed"): Error: digest unavailable']);
    a.emitter.emit("paste_completed");
    await settle();
    a.emitter.emit("paste_completed");
    await settle();
    expect(a.sent).toHaveLength(2);
    expect(a.hashCalls()).toBe(2);
  });

  it("reports a failed bootstrap to the debug sink only", async () => {
    const a = fakeAnalytics();
    a.hashFailures.remaining = 1;
    await expect(a.emitter.bootstrapFirstOpen()).resolves.toBeUndefined();
    expect(a.debug).toEqual(["[analyticsEmitter] bootstrapFirstOpen failed: Error: digest unavailable"]);
  });
});

describe("switching statistics", () => {
  it("on saves the setting and sends the first open; off clears the outbox and keeps the flags", async () => {
    const a = fakeAnalytics({ enabled: false });
    await setUsageStatsEnabled(true, a.emitter, a.settings);
    expect(a.flags.anonymousUsageStatsEnabled).toBe(true);
    expect(a.sent.map((r) => r.payload.event)).toEqual(["app_first_open"]);

    a.status.onboarding_started = 503;
    a.emitter.emit("onboarding_started");
    await settle();
    expect(outboxKeys(a.storage)).toEqual(["onboarding_started"]);
    await setUsageStatsEnabled(false, a.emitter, a.settings);
    expect(outboxKeys(a.storage)).toEqual([]);
    expect(a.flags).toMatchObject({ anonymousUsageStatsEnabled: false, analyticsFirstOpenSent: true });
  });
});
