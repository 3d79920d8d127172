// Where the overlay stands: the first placement after start (the saved spot when some monitor still
// shows enough of it, else the top right of the primary work area, moved clear of the main window
// when that is shown there) and the edge snap after a drag. Every position, size and area is in
// physical pixels; a work area is a monitor without its panels.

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

// The shown main window: its frame with the title bar, and the band at its top that holds the title
// bar's buttons and the page's top bar, where a click on the overlay instead would hurt most.
export interface MainWindowPlace {
  frame: Area;
  topBar: Area;
}

const defaultMargin = 24;

export const intersects = (p: Point, size: Size, r: Area) =>
  p.x < r.x + r.width && r.x < p.x + size.width && p.y < r.y + r.height && r.y < p.y + size.height;

const inflate = (r: Area, by: number): Area => ({ x: r.x - by, y: r.y - by, width: r.width + 2 * by, height: r.height + 2 * by });

// Places of the default's rule (inside the work area, 24 px from its edges where it fits) that touch
// the obstacle from each side or lie in the area's corners, nearest to the default place first.
function placesAround(obstacle: Area, size: Size, area: Area, from: Point): Point[] {
  const xs = [from.x, obstacle.x + obstacle.width, obstacle.x - size.width, -Infinity, Infinity];
  const ys = [from.y, obstacle.y + obstacle.height, obstacle.y - size.height, -Infinity, Infinity];
  const places = xs.flatMap((x) => ys.map((y) => clampIntoWorkArea({ x, y }, size, area, defaultMargin)));
  const distance = (p: Point) => Math.hypot(p.x - from.x, p.y - from.y);
  return places.sort((a, b) => distance(a) - distance(b));
}

// The top right of the work area unless that covers the shown main window; then the nearest place
// of the same rule that keeps 24 px from its frame, else one that at least leaves the frame whole,
// else one that keeps clear of its top bar, else the top right as it is.
export function defaultCompanionPosition(area: Area, size: Size, main: MainWindowPlace | null): Point {
  const corner = topRightOfWorkArea(area, size, defaultMargin);
  if (!main || !intersects(corner, size, main.frame)) return corner;
  const obstacles = [inflate(main.frame, defaultMargin), main.frame, inflate(main.topBar, defaultMargin), main.topBar];
  for (const obstacle of obstacles) {
    const clear = placesAround(obstacle, size, area, corner).find((p) => !intersects(p, size, obstacle));
    if (clear) return clear;
  }
  return corner;
}

// The few window operations placement needs, so it runs against the shell or a test double.
export interface PlacementHost {
  outerSize(): Promise<Size>;
  setPosition(x: number, y: number): Promise<void>;
  workAreas(): Promise<Area[]>;
  primaryWorkArea(): Promise<Area | null>;
  // The main window while it is shown, else null.
  mainWindow?(): Promise<MainWindowPlace | null>;
}

// Decides the first position: returns the spot to go to, or null to leave the window where it is.
// A saved spot is the user's own choice and is kept as it is, main window or not.
export function chooseCompanionPosition(
  saved: Point | null,
  size: Size,
  areas: Area[],
  primary: Area | null,
  main: MainWindowPlace | null = null,
): Point | null {
  if (saved) {
    const area = areas.find((a) => overlapsWorkArea(saved, size, a));
    if (area) return clampIntoWorkArea(saved, size, area);
    if (areas.length === 0) return saved;
  }
  return primary ? defaultCompanionPosition(primary, size, main) : null;
}

export async function placeCompanionWindow(host: PlacementHost, saved: Point | null): Promise<void> {
  const size = await host.outerSize();
  const areas = await host.workAreas().catch(() => [] as Area[]);
  const keepsSaved = saved !== null && (areas.length === 0 || areas.some((a) => overlapsWorkArea(saved, size, a)));
  const primary = keepsSaved ? null : await host.primaryWorkArea();
  const main = primary && host.mainWindow ? await host.mainWindow().catch(() => null) : null;
  const target = chooseCompanionPosition(saved, size, areas, primary, main);
  if (target) await host.setPosition(target.x, target.y);
}
