// What the calibration found, with the medium tier's name in bold.
import type { RunnableTiers } from "../../bridge/native_types";
import { readySummary } from "../../onboarding/wizard_texts";

export function ReadySummary({ tiers }: { tiers: RunnableTiers }) {
  const s = readySummary(tiers);
  return (
    <p class="ready-summary">
      {s.before}
      <strong>{s.bold}</strong>
      {s.after}
    </p>
  );
}
