// Writes a pose onto the picture's named pieces as transform and opacity attributes. The picture
// is built once; a frame only changes attributes, and only those whose text changed.
import type { Pivot } from "./catalog";
import { neutralPart, type PartPose, type Pose } from "./rigs";

const fixed = (v: number) => String(Math.round(v * 100) / 100);

export function transformOf(p: PartPose, [px, py]: Pivot): string {
  const parts: string[] = [];
  if (p.x || p.y) parts.push(`translate(${fixed(p.x)} ${fixed(p.y)})`);
  if (p.r) parts.push(`rotate(${fixed(p.r)} ${px} ${py})`);
  if (p.sx !== 1 || p.sy !== 1) parts.push(`translate(${px} ${py}) scale(${fixed(p.sx)} ${fixed(p.sy)}) translate(${-px} ${-py})`);
  return parts.join(" ");
}

interface Piece {
  element: Element;
  name: string;
  transform: string;
  opacity: string;
}

export class PoseWriter {
  private readonly pieces: Piece[];

  constructor(root: Element, private readonly pivots: Record<string, Pivot>) {
    this.pieces = Array.from(root.querySelectorAll("[data-part]"), (element) => ({
      element,
      name: element.getAttribute("data-part") ?? "",
      transform: "",
      opacity: element.getAttribute("opacity") ?? "",
    }));
  }

  apply(pose: Pose): void {
    for (const piece of this.pieces) {
      const p = pose[piece.name] ?? neutralPart(piece.name);
      const transform = transformOf(p, this.pivots[piece.name] ?? [160, 180]);
      if (transform !== piece.transform) {
        piece.transform = transform;
        if (transform) piece.element.setAttribute("transform", transform);
        else piece.element.removeAttribute("transform");
      }
      const opacity = p.o >= 1 ? "" : fixed(Math.max(0, p.o));
      if (opacity !== piece.opacity) {
        piece.opacity = opacity;
        if (opacity) piece.element.setAttribute("opacity", opacity);
        else piece.element.removeAttribute("opacity");
      }
    }
  }
}
