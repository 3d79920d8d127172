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

// Once the catalogue is loaded it decides: the assignment's flag is as old as the calibration, and
// the file may have been deleted or imported since. Before that, the assignment's own flag.
export function isTierDownloaded(assignment: TierAssignment, models: ModelCatalogEntry[]): boolean {
  if (models.length === 0) return assignment.downloaded;
  return models.find((m) => m.id === assignment.modelId)?.installed ?? false;
}

// A single measured tier replaces that tier's prediction; the others stay as they were.
export function applyMeasuredTier(tiers: RunnableTiers, tier: TierId, modelId: string, factor: number, now: Date): RunnableTiers {
  const measured: TierAssignment = { modelId, realtimeFactor: factor, predicted: false, downloaded: true, withinBudget: factor <= tierBudget[tier] };
  return { ...tiers, [tier]: measured, benchmarkedAt: now.toISOString() };
}

// A tier's factor is a figure of this machine only after a calibration gave it one; before that it
// is 0, which says nothing about speed.
export function isTierMeasured(tiers: RunnableTiers, tier: TierId): boolean {
  return tiers.benchmarkedAt !== "" && tiers[tier].realtimeFactor > 0;
}

// How the workbench names the current speed: unmeasured tiers say so, and a model picked by hand
// from the catalogue is "Advanced" (with no model at all, nothing was picked).
export function speedText(tiers: RunnableTiers, selectedTier: TierId, currentModelId: string): string {
  const name = tierLabels[selectedTier];
  if (!tiers.benchmarkedAt) return `${name} · not measured`;
  return currentModelId === "" || tiers[selectedTier].modelId === currentModelId ? name : "Advanced";
}

export function defaultTiers(): RunnableTiers {
  const unknown = (modelId: string): TierAssignment => ({ modelId, realtimeFactor: 0, predicted: true, downloaded: false, withinBudget: false });
  return { fast: unknown("base"), medium: unknown("small"), slow: unknown("large-v3"), fingerprint: "", benchmarkedAt: "" };
}

// The tier the engine runs: the selected one, its model installed and found by the engine status
// (`engineModelId` is "" when the status found no model).
export function isTierActive(tier: TierId, selectedTier: TierId, tiers: RunnableTiers, models: ModelCatalogEntry[], engineModelId: string): boolean {
  const assignment = tiers[tier];
  return tier === selectedTier && engineModelId !== "" && assignment.modelId === engineModelId && isTierDownloaded(assignment, models);
}

export type TierBadge = "active" | "download" | "slow" | "not-measured";

// The state badges of a tier card. A tier never measured is neither slow nor fast: it says so, and
// offers its download like any tier whose model is missing.
export function tierBadges(tier: TierId, selectedTier: TierId, tiers: RunnableTiers, models: ModelCatalogEntry[], engineModelId: string): TierBadge[] {
  if (isTierActive(tier, selectedTier, tiers, models, engineModelId)) return ["active"];
  const measured = isTierMeasured(tiers, tier);
  const badges: TierBadge[] = [];
  if (!isTierDownloaded(tiers[tier], models) && (tiers[tier].withinBudget || !measured)) badges.push("download");
  badges.push(...(measured ? (tiers[tier].withinBudget ? [] : (["slow"] as const)) : (["not-measured"] as const)));
  return badges;
}

export type TierChoice = "none" | "warning" | "download" | "switch";

// What pressing a tier card does: nothing for the running tier, a question before a tier measured
// as slow or a missing model, else the switch at once.
export function tierChoice(tier: TierId, selectedTier: TierId, tiers: RunnableTiers, models: ModelCatalogEntry[], engineModelId: string): TierChoice {
  if (isTierActive(tier, selectedTier, tiers, models, engineModelId)) return "none";
  const assignment = tiers[tier];
  if (!assignment.withinBudget && isTierMeasured(tiers, tier)) return "warning";
  return isTierDownloaded(assignment, models) ? "switch" : "download";
}
