// How the shell names the on-device model and engine: the selected catalogue row, a tier's model,
// a readable name for an id the catalogue does not know, and the engine's acceleration label. Each
// falls back step by step, so the workbench never shows an empty value.
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus, RunnableTiers, TierAssignment } from "../bridge/native_types";
import { en, type Texts } from "../texts/texts_en";
import { engineModelId } from "./engine_readiness";
import { tierLabels, type TierId } from "./tiers";

// The catalogue row the engine uses: the one marked selected while its file is installed, else the
// one whose file the status found. A selection whose file was deleted names no model.
export function selectedModel(models: ModelCatalogEntry[], status: QuirenStatus): ModelCatalogEntry | null {
  const found = engineModelId(status);
  return models.find((m) => m.selected && m.installed) ?? (found ? models.find((m) => m.id === found) : undefined) ?? null;
}

// "" when the engine has no model.
export function currentModelId(models: ModelCatalogEntry[], status: QuirenStatus): string {
  return selectedModel(models, status)?.id ?? engineModelId(status);
}

const versionPart = /^v[23]$/i;
const quantPart = /^q\d+$/i;

// "ggml-large-v3-turbo-q5_0" reads "Large v3 Turbo Q5 0".
export function prettyModelName(modelId: string): string {
  return modelId
    .replace(/^ggml-/i, "")
    .split(/[-_]/)
    .filter((part) => part !== "")
    .map((part) => {
      if (versionPart.test(part)) return part.toLowerCase();
      if (quantPart.test(part)) return part.toUpperCase();
      return part.charAt(0).toUpperCase() + part.slice(1);
    })
    .join(" ");
}

export function tierModelLabel(tier: TierId, assignment: TierAssignment, models: ModelCatalogEntry[], status: QuirenStatus): string {
  const id = assignment.modelId;
  const label = models.find((m) => m.id === id)?.label;
  if (label) return label;
  if (id && status.modelId === id && status.modelName) return status.modelName;
  return prettyModelName(id) || tierLabels[tier];
}

export interface ModelTextInput {
  models: ModelCatalogEntry[];
  status: QuirenStatus;
  tiers: RunnableTiers;
  selectedTier: TierId;
}

export function modelText({ models, status, tiers, selectedTier }: ModelTextInput): string {
  const row = selectedModel(models, status);
  if (row?.label) return row.label;
  const current = row?.id ?? engineModelId(status);
  if (current) {
    if (status.modelId === current && status.modelName) return status.modelName;
    const pretty = prettyModelName(current);
    if (pretty) return pretty;
  } else {
    const label = tierModelLabel(selectedTier, tiers[selectedTier], models, status);
    if (label) return label;
  }
  return "—";
}

type EngineTexts = Pick<
  Texts["workbench"],
  "engineMetalGpu" | "engineVulkanGpu" | "engineCpu" | "engineGpuDetectedCpuActive" | "engineGpuCheckNeeded"
>;

export function engineStatusLabel(backend: string, accelerationStatus: string, label: string, texts: EngineTexts = en.workbench): string {
  switch (accelerationStatus) {
    case "gpu-active":
      if (backend === "metal") return texts.engineMetalGpu;
      if (backend === "vulkan") return texts.engineVulkanGpu;
      return label || texts.engineCpu;
    case "gpu-detected-cpu-active":
      return texts.engineGpuDetectedCpuActive;
    case "gpu-check-needed":
      return texts.engineGpuCheckNeeded;
    case "cpu-active":
      return texts.engineCpu;
    default:
      return label || texts.engineCpu;
  }
}

// The workbench's engine label: the status's own label, else the first accelerator the probe saw.
export function workbenchEngineLabel(status: QuirenStatus, profile: HardwareProfile | null, texts?: EngineTexts): string {
  const accelerator = profile?.accelerators?.[0];
  const fallback = status.backendLabel || (accelerator ? `GPU detected: ${accelerator}` : "");
  return engineStatusLabel(status.backend, status.accelerationStatus, fallback, texts);
}
