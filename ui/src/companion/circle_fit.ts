// How a user's image sits in the pet's circle: an opaque photo fills it (cover); a cut-out is
// centred on its visible pixels and scaled so the figure fills about 97 % of the circle. Works on
// the RGBA pixels of a copy at most 96 px on its longer side.

export type CircleFit = { kind: "cover" } | { kind: "fit"; tx: number; ty: number; scale: number };

export const maxFitSide = 96;
const cover: CircleFit = { kind: "cover" };

// The size of the analysis copy: the longer side at most 96 px, never enlarged.
export function analysisSize(width: number, height: number): { width: number; height: number } {
  const factor = Math.min(1, maxFitSide / Math.max(width, height, 1));
  return { width: Math.max(1, Math.round(width * factor)), height: Math.max(1, Math.round(height * factor)) };
}

function isCutOut(width: number, height: number, rgba: ArrayLike<number>): boolean {
  let clear = 0;
  let onBorder = false;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (rgba[(y * width + x) * 4 + 3] >= 128) continue;
      clear++;
      if (x === 0 || y === 0 || x === width - 1 || y === height - 1) onBorder = true;
    }
  }
  return onBorder || clear >= 0.05 * width * height;
}

export function fitFromPixels(width: number, height: number, rgba: ArrayLike<number>): CircleFit {
  if (width <= 0 || height <= 0 || rgba.length < width * height * 4) return cover;
  if (!isCutOut(width, height, rgba)) return cover;
  const visible = (x: number, y: number) => rgba[(y * width + x) * 4 + 3] >= 40;
  let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++)
      if (visible(x, y)) {
        minX = Math.min(minX, x), maxX = Math.max(maxX, x);
        minY = Math.min(minY, y), maxY = Math.max(maxY, y);
      }
  if (minX === Infinity) return cover;
  const cx = (minX + maxX + 1) / 2;
  const cy = (minY + maxY + 1) / 2;
  let farthest = 0;
  for (let y = minY; y <= maxY; y++)
    for (let x = minX; x <= maxX; x++)
      if (visible(x, y)) farthest = Math.max(farthest, Math.hypot(x + 0.5 - cx, y + 0.5 - cy));
  const radius = farthest + 0.5;
  const longer = Math.max(width, height);
  const scale = Math.min(2.5, Math.max(0.6, (0.97 * longer) / (2 * radius)));
  return {
    kind: "fit",
    tx: (scale * (width / 2 - cx) * 100) / longer + 0,
    ty: (scale * (height / 2 - cy) * 100) / longer + 0,
    scale,
  };
}
