// The sender of usage events. Opt-in: while the setting is off nothing is built, stored or sent.
// Until the service has accepted the installation's first open, milestones wait in the outbox and
// every other event is dropped. Nothing here ever fails to its caller; reasons go to the debug sink.
import type { AppSettings } from "../settings/settings_store";
import { AnalyticsOutbox } from "./analytics_outbox";
import {
  buildAnalyticsPayload, isValidAnalyticsPayload, milestoneEvents,
  type AnalyticsContext, type AnalyticsEvent, type AnalyticsPayload,
} from "./analytics_schema";
import { postAnalyticsPayload, type FetchLike } from "./analytics_transport";
import { findForbiddenFields } from "./forbidden_fields";

type AnalyticsFlags = Pick<
  AppSettings,
  "anonymousUsageStatsEnabled" | "analyticsFirstOpenSent" | "analyticsPermissionPromptedSent" | "analyticsPermissionResolvedSent"
>;

// The settings record as this module sees it: read fresh each time, so a switch made meanwhile counts.
export interface AnalyticsSettings {
  read(): AnalyticsFlags;
  update(patch: Partial<AnalyticsFlags>): void;
}

export interface AnalyticsDeps {
  settings: AnalyticsSettings;
  storage: () => Storage | undefined;
  fetch: FetchLike;
  baseUrl: string;
  now: () => number;
  newUuid: () => string;
  // The SHA-256 of the installation's anonymous identifier.
  installIdHash: () => Promise<string>;
  context: () => AnalyticsContext;
  debug: (text: string) => void;
}

export type AnalyticsFields = Record<string, unknown>;

export class AnalyticsEmitter {
  private readonly outbox: AnalyticsOutbox;
  private hash: Promise<string> | null = null;

  constructor(private readonly deps: AnalyticsDeps) {
    this.outbox = new AnalyticsOutbox(deps.storage, deps.now);
  }

  emit(event: AnalyticsEvent, fields: AnalyticsFields = {}): void {
    void this.run(event, fields).catch((error) => this.debug(`unexpected error in emit("${event}"): ${String(error)}`));
  }

  async flushOutbox(): Promise<void> {
    if (!this.enabled()) return;
    await this.outbox.flush(async (payload) => {
      const accepted = await this.send(payload);
      if (accepted && payload.event === "app_first_open") this.markFirstOpenSent();
      return accepted;
    });
  }

  // Skips the field checks: it builds the payload itself, from nothing the user gave.
  async bootstrapFirstOpen(): Promise<void> {
    try {
      if (!this.enabled() || this.deps.settings.read().analyticsFirstOpenSent) return;
      const payload = await this.payload("app_first_open", {}, this.deps.newUuid());
      if (!this.enabled()) return;
      const stored = this.outbox.upsert("app_first_open", payload as AnalyticsPayload);
      if (!(await this.send(stored))) return;
      this.outbox.remove("app_first_open");
      this.markFirstOpenSent();
      await this.flushOutbox();
    } catch (error) {
      this.debug(`bootstrapFirstOpen failed: ${String(error)}`);
    }
  }

  clearOutbox(): void {
    this.outbox.clear();
  }

  private async run(event: AnalyticsEvent, fields: AnalyticsFields): Promise<void> {
    if (!this.enabled()) return;
    const milestone = milestoneEvents.includes(event);
    const payload = await this.payload(event, fields, milestone ? this.deps.newUuid() : undefined);
    // The identifier hash may have taken a while: the user may have switched statistics off meanwhile.
    if (!this.enabled()) return;
    const forbidden = findForbiddenFields(payload);
    if (forbidden.length > 0) return this.debug(`drop: forbidden fields in payload: ${forbidden.join(", ")}`);
    if (!isValidAnalyticsPayload(payload)) return this.debug(`drop: schema invalid for event "${event}"`);
    const confirmed = this.deps.settings.read().analyticsFirstOpenSent;
    if (event === "app_first_open") return this.sendMilestone(payload, true);
    if (milestone && !confirmed) {
      this.outbox.upsert(event, payload);
      return this.debug(`queued "${event}" until app_first_open confirmed`);
    }
    if (milestone) return this.sendMilestone(payload, false);
    if (!confirmed) return this.debug(`drop high-frequency "${event}": first-open not yet confirmed`);
    await this.send(payload);
  }

  private async sendMilestone(payload: AnalyticsPayload, firstOpen: boolean): Promise<void> {
    const stored = this.outbox.upsert(payload.event, payload);
    if (!(await this.send(stored))) return;
    this.outbox.remove(payload.event);
    if (firstOpen) this.markFirstOpenSent();
  }

  private async payload(event: AnalyticsEvent, fields: AnalyticsFields, eventId?: string) {
    const hash = await this.installIdHash();
    return buildAnalyticsPayload(event, fields, this.deps.context(), hash, eventId);
  }

  // Computed once per page; a failure is forgotten so that the next event tries again.
  private installIdHash(): Promise<string> {
    if (!this.hash) {
      this.hash = this.deps.installIdHash();
      this.hash.catch(() => {
        this.hash = null;
      });
    }
    return this.hash;
  }

  private send(payload: AnalyticsPayload): Promise<boolean> {
    if (!this.enabled()) return Promise.resolve(false);
    return postAnalyticsPayload(this.deps.baseUrl, payload, this.deps.fetch);
  }

  private enabled(): boolean {
    return this.deps.settings.read().anonymousUsageStatsEnabled;
  }

  private markFirstOpenSent(): void {
    this.deps.settings.update({ analyticsFirstOpenSent: true });
  }

  private debug(text: string): void {
    try {
      this.deps.debug(`[analyticsEmitter] ${text}`);
    } catch {
      // A failing sink must not turn into a failure of the event.
    }
  }
}
