// The wizard's native work: the hardware scan, the catalogue read, the model setup (download, then
// calibration as the medium tier), the download's cancel and the finish. Each re-tests after every
// await that the wizard is still shown, so late answers change nothing.
import type { AnalyticsFields } from "../analytics/analytics_emitter";
import type { AnalyticsEvent } from "../analytics/analytics_schema";
import { onboardingAnalyticsEvents } from "../analytics/onboarding_events";
import type * as bridge from "../bridge/commands";
import { errorText } from "../bridge/native_bridge";
import type { QuirenStatus, RunnableTiers } from "../bridge/native_types";
import type { DownloadPhase } from "../models/download_progress";
import { previousCatalogEntry } from "../models/model_texts";
import type { WizardAction, WizardState } from "./wizard_state";
import { modelListNote, splitErrorDetails } from "./wizard_texts";

export type WizardCommands = Pick<
  typeof bridge,
  "hardwareProfile" | "detectGpu" | "quirenModels" | "downloadQuirenModel" | "cancelQuirenDownload" | "benchmarkTier" | "finalizeCalibration"
>;

export interface WizardContext {
  commands: WizardCommands;
  state(): WizardState;
  dispatch(action: WizardAction): void;
  // False once the wizard has gone away.
  live(): boolean;
  usage(event: AnalyticsEvent, fields: AnalyticsFields): void;
  // The phase of the followed download, from its events.
  downloadPhase(): DownloadPhase;
}

export async function scanHardware(ctx: WizardContext): Promise<void> {
  const stillScanning = () => ctx.live() && ctx.state().step === "scan";
  try {
    const profile = await ctx.commands.hardwareProfile();
    const gpus = await ctx.commands.detectGpu().catch(() => []);
    if (stillScanning()) ctx.dispatch({ type: "scanned", profile, gpus });
  } catch (error) {
    if (stillScanning()) ctx.dispatch({ type: "scanFailed", error: errorText(error, "Hardware scan failed") });
  }
}

export async function loadModelList(ctx: WizardContext): Promise<void> {
  try {
    const models = await ctx.commands.quirenModels();
    if (ctx.live()) ctx.dispatch({ type: "modelsLoaded", models });
  } catch (error) {
    if (ctx.live()) ctx.dispatch({ type: "modelsFailed", note: modelListNote(errorText(error, "")) });
  }
}

export async function runSetup(ctx: WizardContext, givenId?: string): Promise<void> {
  const state = ctx.state();
  const modelId = givenId || state.pausedModelId || state.profile?.recommendedModelId || "";
  if (!state.profile || !modelId) return;
  ctx.dispatch({ type: "setupStarted", modelId });
  ctx.usage("model_download_started", { modelId });
  try {
    const status = await ctx.commands.downloadQuirenModel(modelId);
    if (!ctx.live()) return;
    if (ctx.state().cancelRequested && ctx.downloadPhase() !== "done") {
      ctx.dispatch({ type: "downloadPaused", modelId });
      return;
    }
    ctx.usage("model_download_completed", { modelId });
    ctx.dispatch({ type: "downloaded", modelId, status });
    const factor = await ctx.commands.benchmarkTier(modelId);
    if (!ctx.live()) return;
    const tiers = await ctx.commands.finalizeCalibration(factor, modelId);
    if (!ctx.live()) return;
    ctx.usage("benchmark_completed", { modelId });
    ctx.dispatch({ type: "calibrated", tiers });
  } catch (error) {
    if (!ctx.live()) return;
    ctx.usage("model_download_failed", { modelId, errorCode: "model_download_failed" });
    const { error: headline, detail } = splitErrorDetails(errorText(error, "Setup failed"));
    ctx.dispatch({ type: "setupFailed", error: headline, detail, smallerModel: previousCatalogEntry(modelId, ctx.state().models) });
  } finally {
    if (ctx.live()) ctx.dispatch({ type: "setupEnded" });
  }
}

export function cancelDownload(ctx: WizardContext): void {
  const modelId = ctx.state().progressModelId;
  if (!modelId) return;
  ctx.dispatch({ type: "cancelRequested" });
  ctx.commands.cancelQuirenDownload(modelId).catch(() => {});
}

export interface FinishDeps {
  setUsageStats(enabled: boolean): Promise<void>;
  emit(event: AnalyticsEvent, fields: AnalyticsFields): void;
  complete(status: QuirenStatus | null, tiers: RunnableTiers | null): void;
}

// The statistics choice is applied (and so the first open sent) before the wizard's own events. A
// failing switch must not keep the user in the wizard.
export async function finishWizard(state: WizardState, share: boolean, deps: FinishDeps): Promise<void> {
  try {
    await deps.setUsageStats(share);
  } catch {
    // the choice is stored before anything is sent; a failed send is retried from the outbox
  }
  if (share) {
    const outcome = { modelSetupCompleted: state.tiers !== null, downloadedModelId: state.downloadedModelId };
    for (const [event, fields] of onboardingAnalyticsEvents(outcome)) deps.emit(event, fields);
  }
  deps.complete(state.engineStatus, state.tiers);
}
