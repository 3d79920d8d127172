// The three speed tiers of the on-device engine and the rules that tie a tier to its model. A tier
// counts as downloaded only while its model file is still installed, so a tier whose model was
// deleted is offered for download again instead of being switched to a model that cannot run.
import type { ModelCatalogEntry, RunnableTiers, TierAssignment } from "../bridge/native_types";

export const tierIds = ["fast", "medium", "slow"] as const;
export type TierId = (typeof tierIds)[number];

export const tierLabels: Record<TierId, string> = { fast: "Fast", medium: "Medium", slow: "Quality" };
export const tierLines: Record<TierId, string> = {
  fast: "Quicker · may sacrifice quality",
  medium: "Recommended",
  slow: "Most accurate · may take longer",
};
export const tierProfile: Record<TierId, "fast" | "balanced" | "quality"> = { fast: "fast", medium: "balanced", slow: "quality" };
export const tierBudget: Record<TierId, number> = { fast: 1, medium: 2, slow: 4 };

// The tier that holds a model: the selected tier first, so a model shared by two tiers keeps the
// user's choice.
export function tierForModel(modelId: string, tiers: RunnableTiers, selectedTier: TierId): TierId | null {
  if (!modelId) return null;
  if (tiers[selectedTier].modelId === modelId) return selectedTier;
  return tierIds.find((tier) => tiers[tier].modelId === modelId) ?? null;
}

// The names of the tiers assigned to a model, as the catalogue shows them.
export function tierNamesText(modelId: string, tiers: RunnableTiers): string {
  const names = tierIds.filter((tier) => tiers[tier].modelId === modelId).map((tier) => tierLabels[tier]);
  return names.length ? `Tier: ${names.join(", ")}` : "Not assigned to current tiers";
}

// The assignment's own flag, overruled when the catalogue (once loaded) says the file is gone.
export function isTierDownloaded(assignment: TierAssignment, models: ModelCatalogEntry[]): boolean {
  if (!assignment.downloaded) return false;
  const row = models.find((m) => m.id === assignment.modelId);
  return row ? row.installed : models.length === 0;
}

// A single measured tier replaces that tier's prediction; the others stay as they were.
export function applyMeasuredTier(tiers: RunnableTiers, tier: TierId, modelId: string, factor: number, now: Date): RunnableTiers {
  const measured: TierAssignment = { modelId, realtimeFactor: factor, predicted: false, downloaded: true, withinBudget: factor <= tierBudget[tier] };
  return { ...tiers, [tier]: measured, benchmarkedAt: now.toISOString() };
}

// How the workbench names the current speed: unmeasured tiers say so, and a model picked by hand
// from the catalogue is "Advanced".
export function speedText(tiers: RunnableTiers, selectedTier: TierId, currentModelId: string): string {
  const name = tierLabels[selectedTier];
  if (!tiers.benchmarkedAt) return `${name} · not measured`;
  return tiers[selectedTier].modelId === currentModelId ? name : "Advanced";
}

export function defaultTiers(): RunnableTiers {
  const unknown = (modelId: string): TierAssignment => ({ modelId, realtimeFactor: 0, predicted: true, downloaded: false, withinBudget: false });
  return { fast: unknown("base"), medium: unknown("small"), slow: unknown("large-v3"), fingerprint: "", benchmarkedAt: "" };
}

export type TierChoice = "none" | "warning" | "download" | "switch";

// What pressing a tier card does: nothing for the running tier, a question before a slow or a
// missing model, else the switch at once.
export function tierChoice(tier: TierId, selectedTier: TierId, tiers: RunnableTiers, models: ModelCatalogEntry[], engineModelId: string): TierChoice {
  const assignment = tiers[tier];
  const downloaded = isTierDownloaded(assignment, models);
  if (tier === selectedTier && downloaded && assignment.modelId === engineModelId) return "none";
  if (!assignment.withinBudget) return "warning";
  return downloaded ? "switch" : "download";
}
