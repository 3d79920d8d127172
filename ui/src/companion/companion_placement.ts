// Where the overlay stands: the first placement after start (the saved spot when some monitor still
// shows enough of it, else the top right of the primary work area) and the edge snap after a drag.
// Every position, size and area is in physical pixels; a work area is a monitor without its panels.

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Area extends Point, Size {}

const clamp = (v: number, lo: number, hi: number) => Math.min(Math.max(v, lo), hi);

export function overlapsWorkArea(p: Point, size: Size, area: Area, minimum = 32): boolean {
  const overlapX = Math.min(p.x + size.width, area.x + area.width) - Math.max(p.x, area.x);
  const overlapY = Math.min(p.y + size.height, area.y + area.height) - Math.max(p.y, area.y);
  return overlapX >= Math.min(minimum, size.width) && overlapY >= Math.min(minimum, size.height);
}

function clampAxis(v: number, start: number, extent: number, length: number, margin: number): number {
  const lo = Math.min(start + margin, start + Math.max(0, extent - length));
  const hi = Math.max(start, start + extent - length - margin);
  return clamp(v, lo, Math.max(lo, hi));
}

export function clampIntoWorkArea(p: Point, size: Size, area: Area, margin = 16): Point {
  return {
    x: clampAxis(p.x, area.x, area.width, size.width, margin),
    y: clampAxis(p.y, area.y, area.height, size.height, margin),
  };
}

export function topRightOfWorkArea(area: Area, size: Size, margin = 24): Point {
  return {
    x: Math.max(area.x, area.x + area.width - size.width - margin),
    y: clamp(area.y + margin, area.y, Math.max(area.y, area.y + area.height - size.height - margin)),
  };
}

export function snapToWorkAreaEdge(p: Point, size: Size, area: Area, threshold = 40): Point | null {
  const left = area.x;
  const top = area.y;
  const right = area.x + area.width - size.width;
  const bottom = area.y + area.height - size.height;
  let { x, y } = p;
  let snapped = false;
  if (Math.abs(x - left) <= threshold) [x, snapped] = [left, true];
  else if (Math.abs(x - right) <= threshold) [x, snapped] = [right, true];
  if (Math.abs(y - top) <= threshold) [y, snapped] = [top, true];
  else if (Math.abs(y - bottom) <= threshold) [y, snapped] = [bottom, true];
  if (!snapped) return null;
  return { x: clamp(x, left, right), y: clamp(y, top, bottom) };
}

// The few window operations placement needs, so it runs against the shell or a test double.
export interface PlacementHost {
  outerSize(): Promise<Size>;
  setPosition(x: number, y: number): Promise<void>;
  workAreas(): Promise<Area[]>;
  primaryWorkArea(): Promise<Area | null>;
}

// Decides the first position: returns the spot to go to, or null to leave the window where it is.
export function chooseCompanionPosition(saved: Point | null, size: Size, areas: Area[], primary: Area | null): Point | null {
  if (saved) {
    const area = areas.find((a) => overlapsWorkArea(saved, size, a));
    if (area) return clampIntoWorkArea(saved, size, area);
    if (areas.length === 0) return saved;
  }
  return primary ? topRightOfWorkArea(primary, size) : null;
}

export async function placeCompanionWindow(host: PlacementHost, saved: Point | null): Promise<void> {
  const size = await host.outerSize();
  const areas = await host.workAreas().catch(() => [] as Area[]);
  const needPrimary = !saved || areas.length > 0;
  const primary = needPrimary ? await host.primaryWorkArea() : null;
  const target = chooseCompanionPosition(saved, size, areas, primary);
  if (target) await host.setPosition(target.x, target.y);
}
