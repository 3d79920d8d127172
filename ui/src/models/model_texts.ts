// The model manager's texts that depend on data: catalogue neighbours and labels, sizes, the
// recommendation summary and the confirmation boxes. Plain functions so every wording is tested
// without a page.
import type { HardwareProfile, ModelCatalogEntry, RunnableTiers, TierAssignment } from "../bridge/native_types";
import { tierLabels, type TierId } from "./tiers";

// The next smaller model, offered after a download failed; the catalogue is ordered by size.
export function previousCatalogEntry(modelId: string, models: ModelCatalogEntry[]): ModelCatalogEntry | null {
  const index = models.findIndex((m) => m.id === modelId);
  return index > 0 ? models[index - 1] : null;
}

export function modelLabel(modelId: string, models: ModelCatalogEntry[]): string {
  return models.find((m) => m.id === modelId)?.label || modelId;
}

export function formatMegabytes(bytes: number): string {
  const megabytes = bytes / 1048576;
  if (megabytes >= 1024) return `${(megabytes / 1024).toFixed(1)} GB`;
  return `${Math.round(megabytes)} MB`;
}

// "Small · ~469 MB" on a tier card; the size only when the catalogue knows it.
export function tierModelText(modelId: string, models: ModelCatalogEntry[]): string {
  const row = models.find((m) => m.id === modelId);
  const label = row?.label || modelId;
  return row?.sizeLabel ? `${label} · ${row.sizeLabel}` : label;
}

export function recommendationSummary(tiers: RunnableTiers, models: ModelCatalogEntry[], profile: HardwareProfile | null): string {
  const medium = models.find((m) => m.id === tiers.medium.modelId)?.label;
  const model = medium || profile?.recommendedModelId || "—";
  if (!profile) return model;
  const memory = profile.memoryTotalBytes;
  const ram = memory ? `${Math.round(memory / 1024 ** 3)} GB RAM` : "RAM unknown";
  return `${model} · ${profile.cpuCores} cores · ${ram}`;
}

export type Confirmation =
  | { kind: "warning"; tier: TierId; assignment: TierAssignment }
  | { kind: "download"; tier: TierId; assignment: TierAssignment }
  | { kind: "delete"; model: ModelCatalogEntry };

export interface ConfirmationTexts {
  title: string;
  body: string;
  confirm: string;
}

export function confirmationTexts(confirmation: Confirmation, models: ModelCatalogEntry[]): ConfirmationTexts {
  if (confirmation.kind === "delete")
    return {
      title: `Delete ${confirmation.model.label}?`,
      body: "This removes the local model file from this computer. You can download or import it again later.",
      confirm: "Delete",
    };
  const name = tierLabels[confirmation.tier];
  const { modelId, realtimeFactor } = confirmation.assignment;
  if (confirmation.kind === "warning")
    return {
      title: `${name} may run slowly`,
      body: `${modelId} could take roughly ${realtimeFactor.toFixed(1)}× realtime on your hardware. 30 seconds of audio may take ${Math.round(realtimeFactor * 30)} seconds or more. Continue?`,
      confirm: "Continue",
    };
  const size = models.find((m) => m.id === modelId)?.sizeLabel || "size unknown";
  return { title: `Download ${name}?`, body: `This tier needs ${modelId} (${size}). Download and switch?`, confirm: "Download" };
}
