// One speed tier as a pressable card with its model and its state badges.
import { tierLabels, tierLines, type TierBadge, type TierId } from "../models/tiers";

export interface TierCardProps {
  tier: TierId;
  modelText: string;
  badges: TierBadge[];
  modelBusy: boolean;
  disabled: boolean;
  onChoose: (tier: TierId) => void;
}

export function TierCard(p: TierCardProps) {
  const active = p.badges.includes("active");
  const classes = ["tier-card", active && "is-active", p.badges.includes("slow") && "is-out-of-budget", p.modelBusy && "is-downloading"];
  return (
    <button
      type="button"
      class={classes.filter(Boolean).join(" ")}
      aria-pressed={active}
      aria-describedby={`tier-card-state-${p.tier}`}
      aria-label={`${tierLabels[p.tier]} tier — ${tierLines[p.tier]}`}
      disabled={p.disabled}
      onClick={() => p.onChoose(p.tier)}
    >
      <span class="name">{tierLabels[p.tier]}</span>
      <span class="meta">{tierLines[p.tier]}</span>
      <span class="tier-assignment">{p.modelText}</span>
      <span id={`tier-card-state-${p.tier}`} class="tier-card-state">
        {active && <span class="active-badge">● Active</span>}
        {p.badges.includes("download") && <span class="download-hint">↓ Download</span>}
        {p.badges.includes("slow") && <span class="warning-hint">⚠ may be slow</span>}
        {p.badges.includes("not-measured") && <span class="unmeasured-hint">not measured</span>}
      </span>
      {p.modelBusy && <span class="busy-overlay">Downloading…</span>}
    </button>
  );
}
