// The live input level: one bar per band, 4 px at silence up to 20 px at full level.
import { levelBarHeight } from "./overlay_layout";

export function LevelBars({ bands }: { bands: number[] }) {
  return (
    <span class="companion-levels" aria-hidden="true">
      {bands.map((band, i) => (
        <span key={i} class="companion-level" style={{ height: `${levelBarHeight(band)}px` }} />
      ))}
    </span>
  );
}
