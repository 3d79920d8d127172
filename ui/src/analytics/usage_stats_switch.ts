// Switching statistics on sends the first open if the service does not have it yet; switching them
// off forgets every event still waiting. The first-open and permission flags stay either way.
import type { AnalyticsEmitter, AnalyticsSettings } from "./analytics_emitter";

export async function setUsageStatsEnabled(enabled: boolean, emitter: AnalyticsEmitter, settings: AnalyticsSettings): Promise<void> {
  settings.update({ anonymousUsageStatsEnabled: enabled });
  if (enabled) await emitter.bootstrapFirstOpen();
  else emitter.clearOutbox();
}

// Run once when the main window starts.
export async function startUsageStats(emitter: AnalyticsEmitter): Promise<void> {
  await Promise.all([emitter.bootstrapFirstOpen(), emitter.flushOutbox()]);
}
