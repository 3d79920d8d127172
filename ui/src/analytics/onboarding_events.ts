// The events of a finished onboarding wizard whose user chose to share; the wizard applies that
// choice (and so the first open) before calling this.
import type { AnalyticsEvent } from "./analytics_schema";
import type { AnalyticsFields } from "./analytics_emitter";

export interface OnboardingOutcome {
  modelSetupCompleted: boolean;
  // The model the wizard downloaded, if it downloaded one.
  downloadedModelId: string | null;
}

export function onboardingAnalyticsEvents(outcome: OnboardingOutcome): Array<[AnalyticsEvent, AnalyticsFields]> {
  const events: Array<[AnalyticsEvent, AnalyticsFields]> = [["onboarding_started", {}]];
  if (outcome.modelSetupCompleted) events.push(["onboarding_completed", {}]);
  const modelId = outcome.downloadedModelId;
  if (modelId !== null) {
    events.push(["model_download_started", { modelId }], ["model_download_completed", { modelId }]);
    if (outcome.modelSetupCompleted) events.push(["benchmark_completed", { modelId }]);
  }
  return events;
}
