// A test emitter over a fake settings record, an in-memory storage and a fake network that records
// every request and answers with the status the test chooses.
import { AnalyticsEmitter, type AnalyticsSettings } from "../../../src/analytics/analytics_emitter";
import { MemoryStorage } from "../memory_storage";

export interface SentRequest {
  url: string;
  init: RequestInit;
  payload: Record<string, unknown>;
}

export const idHash = "0123456789abcdef".repeat(4);

export function fakeAnalytics(initial: { enabled?: boolean; firstOpenSent?: boolean } = {}) {
  const flags = {
    anonymousUsageStatsEnabled: initial.enabled ?? true,
    analyticsFirstOpenSent: initial.firstOpenSent ?? false,
    analyticsPermissionPromptedSent: false,
    analyticsPermissionResolvedSent: false,
  };
  const settings: AnalyticsSettings = { read: () => ({ ...flags }), update: (patch) => Object.assign(flags, patch) };
  const storage = new MemoryStorage();
  const sent: SentRequest[] = [];
  const debug: string[] = [];
  const clock = { now: 1_800_000_000_000 };
  // The reply status per event name; 204 when not given. A status of 0 stands for a network error.
  const status: Record<string, number> = {};
  let uuids = 0;
  let hashCalls = 0;
  const hashFailures = { remaining: 0 };
  const emitter = new AnalyticsEmitter({
    settings,
    storage: () => storage,
    fetch: async (url, init) => {
      const payload = JSON.parse(String(init.body)) as Record<string, unknown>;
      sent.push({ url, init, payload });
      const code = status[String(payload.event)] ?? 204;
      if (code === 0) throw new TypeError("Failed to fetch");
      return { ok: code >= 200 && code < 300, status: code };
    },
    baseUrl: "http://127.0.0.1:8799/",
    now: () => clock.now,
    newUuid: () => `00000000-0000-4000-8000-${String(++uuids).padStart(12, "0")}`,
    installIdHash: async () => {
      hashCalls += 1;
      if (hashFailures.remaining > 0) {
        hashFailures.remaining -= 1;
        throw new Error("digest unavailable");
      }
      return idHash;
    },
    context: () => ({ platform: "linux", appVersion: "1.2.3" }),
    debug: (text) => debug.push(text),
  });
  return { emitter, flags, settings, storage, sent, debug, clock, status, hashFailures, hashCalls: () => hashCalls };
}

// Every step of an emit is a promise that settles at once here, so one macrotask lets it finish.
export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
