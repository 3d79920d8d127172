// The operations that change the on-device engine's model: a tier change, a catalogue action, an
// import and a calibration re-run. They read and write the shell's state through `ModelShell`, so
// the workbench's tier picker and the model manager run the very same steps. A download that ends
// cancelled, failed or unverified never selects its model: only a ready status naming the model
// counts as done. A tier change reports its download and measurement to the usage statistics, which
// decide for themselves whether anything is sent.
//
// One operation at a time owns the model state: while one runs (its `modelOperation` is set, or the
// re-run measures), every other request is refused before it changes anything, so a second click
// can neither start a second download nor clear the state of the one still running.
import { analyticsEmitter } from "../analytics/analytics_instance";
import type { AnalyticsEvent } from "../analytics/analytics_schema";
import * as bridge from "../bridge/commands";
import { errorText, isDesktopRuntime } from "../bridge/native_bridge";
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus, RunnableTiers } from "../bridge/native_types";
import { currentModelId as currentModelOf } from "./model_names";
import { modelLabel } from "./model_texts";
import { applyMeasuredTier, isTierDownloaded, tierForModel, type TierId } from "./tiers";

export type RerunStatus = "idle" | "measuring" | "error";
export type ModelAction = "select" | "download" | "delete";

export interface ModelShell {
  status(): QuirenStatus;
  setStatus(status: QuirenStatus): void;
  models(): ModelCatalogEntry[];
  setModels(models: ModelCatalogEntry[]): void;
  setProfile(profile: HardwareProfile): void;
  tiers(): RunnableTiers;
  setTiers(tiers: RunnableTiers): void;
  selectedTier(): TierId;
  setSelectedTier(tier: TierId): void;
  modelOperation(): string;
  setModelOperation(operation: string): void;
  setMessage(text: string): void;
  rerunStatus(): RerunStatus;
  setRerun(status: RerunStatus, error: string): void;
}

export type ModelCommands = Pick<
  typeof bridge,
  | "quirenStatus"
  | "quirenModels"
  | "hardwareProfile"
  | "selectQuirenModel"
  | "downloadQuirenModel"
  | "deleteQuirenModel"
  | "importQuirenModel"
  | "benchmarkTier"
  | "finalizeCalibration"
  | "writeRunnableTiers"
>;

export type ModelUsageFields = { modelTier: TierId; modelId: string; errorCode?: "model_download_failed" };

export interface ModelContext {
  shell: ModelShell;
  commands: ModelCommands;
  desktop: () => boolean;
  now: () => Date;
  usage: (event: AnalyticsEvent, fields: ModelUsageFields) => void;
}

export function bridgeContext(shell: ModelShell): ModelContext {
  return {
    shell,
    commands: bridge,
    desktop: isDesktopRuntime,
    now: () => new Date(),
    usage: (event, fields) => analyticsEmitter().emit(event, fields),
  };
}

export const pausedText = "Download paused — resume it anytime from the model list.";

// A model operation or the calibration re-run is under way.
export function modelWorkRunning(operation: string, rerun: RerunStatus): boolean {
  return operation !== "" || rerun === "measuring";
}

const shellBusy = (shell: ModelShell) => modelWorkRunning(shell.modelOperation(), shell.rerunStatus());

// Why the tier choices are disabled, for the controls that offer them; empty while nothing runs.
export function tierChoiceBlockedReason(operation: string, rerun: RerunStatus, models: ModelCatalogEntry[]): string {
  if (operation.startsWith("download:"))
    return `Tiers can be changed again when the download of ${modelLabel(operation.slice("download:".length), models)} has ended.`;
  if (operation !== "") return "Tiers can be changed again when the current model change has ended.";
  if (rerun === "measuring") return "Tiers can be changed again when the setup has finished measuring.";
  return "";
}

export function currentModelId(shell: ModelShell): string {
  return currentModelOf(shell.models(), shell.status());
}

async function storeStatus(ctx: ModelContext, status: QuirenStatus): Promise<void> {
  ctx.shell.setStatus(status);
  ctx.shell.setModels(await ctx.commands.quirenModels());
}

const finishedFor = (status: QuirenStatus, modelId: string) => status.ready && status.modelId === modelId;

// Downloads and measures a tier's missing model; false when the tier change must be rolled back.
async function fetchTierModel(ctx: ModelContext, tier: TierId, modelId: string): Promise<boolean> {
  const { shell, commands } = ctx;
  const usage: ModelUsageFields = { modelTier: tier, modelId };
  shell.setModelOperation(`download:${modelId}`);
  ctx.usage("model_download_started", usage);
  try {
    const status = await commands.downloadQuirenModel(modelId);
    await storeStatus(ctx, status);
    if (!finishedFor(status, modelId)) {
      shell.setMessage(pausedText);
      return false;
    }
    ctx.usage("model_download_completed", usage);
    const factor = await commands.benchmarkTier(modelId);
    let tiers: RunnableTiers;
    if (tier === "medium") tiers = await commands.finalizeCalibration(factor, modelId);
    else {
      tiers = applyMeasuredTier(shell.tiers(), tier, modelId, factor, ctx.now());
      await commands.writeRunnableTiers(tiers);
    }
    shell.setTiers(tiers);
    ctx.usage("benchmark_completed", usage);
    return true;
  } catch (error) {
    ctx.usage("model_download_failed", { ...usage, errorCode: "model_download_failed" });
    shell.setMessage(errorText(error, "Failed to switch tier."));
    return false;
  } finally {
    shell.setModelOperation("");
  }
}

export async function switchTier(ctx: ModelContext, tier: TierId): Promise<void> {
  const { shell, commands } = ctx;
  if (shellBusy(shell)) return;
  const previousTier = shell.selectedTier();
  const previousModel = currentModelId(shell);
  shell.setSelectedTier(tier);
  const assignment = shell.tiers()[tier];
  if (!isTierDownloaded(assignment, shell.models()) && !(await fetchTierModel(ctx, tier, assignment.modelId))) {
    shell.setSelectedTier(previousTier);
    return;
  }
  const modelId = shell.tiers()[tier].modelId;
  if (!modelId || modelId === previousModel) return;
  if (!ctx.desktop()) {
    shell.setStatus({ ...shell.status(), modelId, modelName: modelLabel(modelId, shell.models()) });
    return;
  }
  shell.setModelOperation(`select:${modelId}`);
  try {
    await storeStatus(ctx, await commands.selectQuirenModel(modelId));
  } catch (error) {
    shell.setSelectedTier(previousTier);
    shell.setMessage(errorText(error, "Failed to activate tier."));
  } finally {
    shell.setModelOperation("");
  }
}

const actionCommand = (commands: ModelCommands, action: ModelAction) =>
  action === "select" ? commands.selectQuirenModel : action === "download" ? commands.downloadQuirenModel : commands.deleteQuirenModel;

export async function runModelAction(ctx: ModelContext, action: ModelAction, modelId: string): Promise<void> {
  const { shell } = ctx;
  if (shellBusy(shell)) return;
  shell.setModelOperation(`${action}:${modelId}`);
  shell.setMessage("");
  try {
    const status = await actionCommand(ctx.commands, action)(modelId);
    await storeStatus(ctx, status);
    const succeeded = action !== "download" || finishedFor(status, modelId);
    if (action !== "delete" && succeeded) {
      const tier = tierForModel(status.modelId, shell.tiers(), shell.selectedTier());
      if (tier) shell.setSelectedTier(tier);
    }
    if (action === "delete") shell.setMessage("Local model deleted.");
    else if (action === "select") shell.setMessage("Local model selected.");
    else shell.setMessage(succeeded ? "Local model downloaded and selected." : pausedText);
  } catch (error) {
    shell.setMessage(errorText(error, "Local model operation failed."));
  } finally {
    shell.setModelOperation("");
  }
}

export async function importLocalModel(ctx: ModelContext, modelId: string, path: string): Promise<void> {
  const { shell } = ctx;
  if (shellBusy(shell)) return;
  const sourcePath = path.trim();
  if (!sourcePath) {
    shell.setMessage("Enter a local model file path to import.");
    return;
  }
  shell.setModelOperation(`import:${modelId}`);
  try {
    const status = await ctx.commands.importQuirenModel(modelId, sourcePath);
    await storeStatus(ctx, status);
    const tier = tierForModel(status.modelId, shell.tiers(), shell.selectedTier());
    if (tier) shell.setSelectedTier(tier);
    shell.setMessage("Local model imported and selected.");
  } catch (error) {
    shell.setMessage(errorText(error, "Local model import failed."));
  } finally {
    shell.setModelOperation("");
  }
}

// Measures first: the stored calibration is replaced only by the complete new one, which
// `finalize_calibration` writes, so a failed re-run leaves the tiers as they were.
export async function rerunCalibration(ctx: ModelContext): Promise<void> {
  const { shell, commands } = ctx;
  if (shellBusy(shell)) return;
  shell.setRerun("measuring", "");
  try {
    const medium = shell.tiers().medium;
    if (!isTierDownloaded(medium, shell.models())) throw new Error("Install a model first by picking a tier below.");
    const factor = await commands.benchmarkTier(medium.modelId);
    shell.setTiers(await commands.finalizeCalibration(factor, medium.modelId));
    shell.setRerun("idle", "");
  } catch (error) {
    shell.setRerun("error", errorText(error, "Re-run failed."));
  }
}
