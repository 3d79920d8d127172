// The workbench's tier picker. With nothing to offer the slot stays empty but keeps its height, so
// the stage does not jump when tiers arrive or the mode changes. While a model operation runs the
// choices are disabled and a line says why.
import type { TierButton } from "../app/workbench_lines";
import type { TierId } from "../models/tiers";

interface Props {
  // Null when the picker is not shown (Nimbra mode, or no tier within budget).
  buttons: TierButton[] | null;
  // Why the tiers cannot be changed now; empty when they can.
  blockedReason?: string;
  onSwitch(tier: TierId): void;
}

export function TierSlot({ buttons, blockedReason = "", onSwitch }: Props) {
  if (!buttons || buttons.length === 0) return <div class="tier-slot tier-slot--reserved" aria-hidden="true" />;
  const blocked = blockedReason !== "";
  return (
    <div class="tier-slot">
      <div class="tier-selector" role="radiogroup" aria-label="Engine tier" aria-describedby={blocked ? "tier-slot-note" : undefined}>
        {buttons.map((b) => (
          <button
            key={b.tier}
            type="button"
            role="radio"
            aria-checked={b.checked}
            aria-label={`${b.name}, Model: ${b.model}`}
            class={`tier-button${b.checked ? " is-selected" : ""}`}
            disabled={blocked}
            title={blocked ? blockedReason : undefined}
            onClick={() => onSwitch(b.tier)}
          >
            <span class="name">{b.name}</span>
            <span class="tier-model">{b.model}</span>
          </button>
        ))}
      </div>
      {blocked && (
        <p class="tier-slot-note" id="tier-slot-note">
          {blockedReason}
        </p>
      )}
    </div>
  );
}
