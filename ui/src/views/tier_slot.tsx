// The workbench's tier picker. With nothing to offer the slot stays empty but keeps its height, so
// the stage does not jump when tiers arrive or the mode changes.
import type { TierButton } from "../app/workbench_lines";
import type { TierId } from "../models/tiers";

interface Props {
  // Null when the picker is not shown (Nimbra mode, or no tier within budget).
  buttons: TierButton[] | null;
  onSwitch(tier: TierId): void;
}

export function TierSlot({ buttons, onSwitch }: Props) {
  if (!buttons || buttons.length === 0) return <div class="tier-slot tier-slot--reserved" aria-hidden="true" />;
  return (
    <div class="tier-slot">
      <div class="tier-selector" role="radiogroup" aria-label="Engine tier">
        {buttons.map((b) => (
          <button
            key={b.tier}
            type="button"
            role="radio"
            aria-checked={b.checked}
            aria-label={`${b.name}, Model: ${b.model}`}
            class={`tier-button${b.checked ? " is-selected" : ""}`}
            onClick={() => onSwitch(b.tier)}
          >
            <span class="name">{b.name}</span>
            <span class="tier-model">{b.model}</span>
          </button>
        ))}
      </div>
    </div>
  );
}
