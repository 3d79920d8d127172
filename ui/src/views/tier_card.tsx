// One speed tier as a pressable card with its model and its state badges.
import { tierLabels, tierLines, type TierId } from "../models/tiers";

export interface TierCardProps {
  tier: TierId;
  modelText: string;
  active: boolean;
  downloaded: boolean;
  withinBudget: boolean;
  modelBusy: boolean;
  disabled: boolean;
  onChoose: (tier: TierId) => void;
}

export function TierCard(p: TierCardProps) {
  const classes = ["tier-card", p.active && "is-active", !p.withinBudget && "is-out-of-budget", p.modelBusy && "is-downloading"];
  return (
    <button
      type="button"
      class={classes.filter(Boolean).join(" ")}
      aria-pressed={p.active}
      aria-label={`${tierLabels[p.tier]} tier — ${tierLines[p.tier]}`}
      disabled={p.disabled}
      onClick={() => p.onChoose(p.tier)}
    >
      <span class="name">{tierLabels[p.tier]}</span>
      <span class="meta">{tierLines[p.tier]}</span>
      <span class="tier-assignment">{p.modelText}</span>
      {p.active && <span class="active-badge">● Active</span>}
      {!p.active && !p.downloaded && p.withinBudget && <span class="download-hint">↓ Download</span>}
      {!p.withinBudget && <span class="warning-hint">⚠ may be slow</span>}
      {p.modelBusy && <span class="busy-overlay">Downloading…</span>}
    </button>
  );
}
