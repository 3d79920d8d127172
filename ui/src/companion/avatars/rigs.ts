// The three rigs that move the characters: one target pose per frame from the animation time, the
// reaction and the energy (every angle and offset is scaled by it), then smoothing toward it (people
// and part rigs) and, for the pixel figures, stepped time and snapped values.
import type { AvatarDefinition, RigKind } from "./catalog";

export type Reaction = "idle" | "listening" | "thinking" | "done" | "hello" | "attention";

// A moving piece's offset (x, y), rotation r (degrees), scale (sx, sy) and opacity o.
export interface PartPose {
  x: number;
  y: number;
  r: number;
  sx: number;
  sy: number;
  o: number;
}
export type Pose = Record<string, PartPose>;

export const reactionOfPhase: Record<string, Reaction> = {
  idle: "idle",
  recording: "listening",
  processing: "thinking",
  complete: "done",
  blocked: "attention",
  error: "attention",
};

export const motionEnergy: Record<string, number> = { quiet: 0.35, natural: 1, lively: 1.3, off: 0 };

const blinkPeriod: Record<RigKind, number> = { people: 5.9, pet: 5.7, part: 5.3 };
const smoothingRate: Record<string, number> = { iris: 14, marcus: 19 };
export const doneLength = 2.5;
// A blink's frames, in seconds. At rest the pose is otherwise redrawn once between two blinks, midway:
// measured in the overlay, a redraw on its own costs 15-20 ms of processor time, most of it in the
// quarter second of display frames the web view keeps ticking after each one, while the blink's
// frames share one such run. The resting pet took 2.7 % of a core with a redraw every second, about
// 2 % with one every two seconds, 1.7 % with one between blinks (a busy machine, load 10-15).
const blinkStep = 0.08;
const restingStep = (rig: RigKind) => blinkPeriod[rig] / 2;

const TAU = Math.PI * 2;
const wave = (t: number, period: number) => Math.sin((TAU * t) / period);
// 0 -> 1 -> 0 over a span, for entrances that settle back.
const bump = (t: number, length: number) => (t <= 0 || t >= length ? 0 : Math.sin((Math.PI * t) / length));

function helloLength(id: string): number {
  if (id === "marcus") return 2.6;
  if (id === "iris") return 3.2;
  return 2.5;
}

// Pieces that only show during a reaction (the celebration, happy eyes, open smile, sparkles).
const hiddenAtRest = new Set(["happyEyes", "openMouth", "celebrate", "sparkles"]);

export const neutralPart = (name = ""): PartPose => ({ x: 0, y: 0, r: 0, sx: 1, sy: 1, o: hiddenAtRest.has(name) ? 0 : 1 });

class PoseBuilder {
  readonly pose: Pose = {};
  constructor(readonly energy: number) {}
  part(name: string): PartPose {
    return (this.pose[name] ??= neutralPart(name));
  }
  // Angles and offsets are scaled by the energy; scales and opacities are set as given.
  move(name: string, values: Partial<Pick<PartPose, "x" | "y" | "r">>): void {
    const p = this.part(name);
    p.x += (values.x ?? 0) * this.energy;
    p.y += (values.y ?? 0) * this.energy;
    p.r += (values.r ?? 0) * this.energy;
  }
  scale(name: string, sx: number, sy: number): void {
    const p = this.part(name);
    const e = Math.min(this.energy, 1);
    p.sx *= 1 + (sx - 1) * e;
    p.sy *= 1 + (sy - 1) * e;
  }
  show(name: string, o: number): void {
    this.part(name).o = o;
  }
}

function idle(b: PoseBuilder, def: AvatarDefinition, t: number): void {
  b.scale("stance", 1, 1 + 0.018 * wave(t, 3.4));
  b.move("root", { r: 1.6 * wave(t, 6.2) });
  b.move("head", { r: 1.8 * wave(t, 4.8) });
  b.move("tail", { r: 10 * wave(t, 1.6) });
  b.move("ears", { y: 1.2 * wave(t, 3.4) });
  b.move("accessory", { y: 2 * wave(t, 2.8) });
  if (def.rig === "people") {
    const g = t % 7.5;
    b.move("armR", { r: -18 * bump(g - 6.3, 1.2) });
    b.move("hair", { r: 1.2 * wave(t, 3.9) });
  }
  const period = blinkPeriod[def.rig];
  const into = (t % period) - (period - 0.25);
  if (into > 0 && b.energy > 0) b.part("eyes").sy = Math.max(0.1, 1 - 0.9 * bump(into, 0.25));
  if (def.id === "luma") b.show("glow", 0.55 + 0.1 * wave(t, 3.4));
}

function listening(b: PoseBuilder, def: AvatarDefinition, t: number): void {
  b.move("head", { r: 7 });
  b.move("ears", { y: -6 });
  b.scale("ears", 1, 1.06);
  b.move("armR", { r: -34 - 4 * wave(t, 1.8) });
  b.move("pupils", { x: 4 });
  b.move("tail", { r: 14 * wave(t, def.id === "dog" ? 0.4 : 0.8) });
}

function thinking(b: PoseBuilder, t: number): void {
  b.move("armR", { r: -70 });
  b.move("pupils", { x: -2, y: -5 });
  b.move("brows", { y: -6 });
  b.scale("mouth", 0.6, 0.35);
  b.move("head", { r: -4 + 1.5 * wave(t, 2.2) });
}

function happyFace(b: PoseBuilder): void {
  b.show("eyes", 0);
  b.show("happyEyes", 1);
  b.show("mouth", 0);
  b.show("openMouth", 1);
}

function sparkle(b: PoseBuilder, rt: number, strength: number): void {
  const s = rt - 0.25;
  if (s < 0 || s > 1.5) return;
  b.show("sparkles", strength * bump(s, 1.5));
  b.move("sparkles", { y: -30 * (s / 1.5) });
}

function done(b: PoseBuilder, def: AvatarDefinition, t: number, rt: number): void {
  if (rt >= doneLength) return idle(b, def, t);
  if (def.rig !== "part") happyFace(b);
  const hop = Math.abs(Math.sin((Math.PI * rt) / 0.6));
  if (def.id === "dog" || def.id === "mimo") {
    b.move("lift", { y: -26 * hop * (rt < 1.8 ? 1 : 0) });
    b.scale("stance", 1 + 0.05 * (1 - hop), 1 - 0.06 * (1 - hop));
    b.move("armL", { r: 140 }), b.move("armR", { r: -140 });
  } else if (def.id === "cat") {
    b.move("head", { r: 10 * Math.sin(TAU * rt * 2) * (rt < 1 ? 1 : 0) });
    b.move("tail", { r: 18 * wave(rt, 0.5) });
  } else if (def.id === "iris") {
    b.move("root", { r: 6 * wave(rt, 0.8) });
    b.move("skirt", { r: 10 * wave(rt, 0.4) });
    b.move("armL", { r: 120 + 20 * wave(rt, 0.8) }), b.move("armR", { r: -120 + 20 * wave(rt, 0.8) });
    b.move("lift", { y: -8 * hop });
    sparkle(b, rt, 1);
  } else if (def.id === "marcus") {
    b.move("lift", { y: -22 * hop * (rt < 1.8 ? 1 : 0) });
    b.move("armR", { r: -165 });
    b.scale("fist", 1.15, 1.15);
    b.move("glasses", { y: -3 * hop });
    sparkle(b, rt, 1);
  } else {
    b.move("head", { r: 8 * wave(rt, 0.5) * (rt < 1.5 ? 1 : 0) });
    b.move("lift", { y: -14 * hop * (rt < 1.2 ? 1 : 0) });
    b.move("armL", { r: 110 }), b.move("armR", { r: -110 });
    if (def.id !== "ink") b.show("celebrate", Math.min(1, rt / 0.4) * (1 - Math.max(0, rt - 2) / 0.5));
  }
  if (def.id === "luma") b.show("glow", 1);
}

function hello(b: PoseBuilder, def: AvatarDefinition, t: number, rt: number): void {
  const length = helloLength(def.id);
  idle(b, def, t);
  if (rt >= length) return;
  const ease = Math.min(1, rt / 0.3, (length - rt) / 0.3);
  b.move("armR", { r: ease * (-130 + 22 * Math.sin(TAU * rt * 2.2)) });
  b.move("head", { r: 4 * ease });
  if (def.id === "iris") sparkle(b, rt, 0.5);
  if (def.id === "luma") b.show("glow", 1);
}

function attention(b: PoseBuilder, def: AvatarDefinition, rt: number): void {
  b.move("head", { y: 6, r: -6 });
  b.move("brows", { r: 8, y: 2 });
  b.scale("eyes", 1, 0.7);
  if (def.rig === "pet") b.move("head", { r: 8 * Math.sin(TAU * rt * 3) * (rt < 0.8 ? 1 : 0) });
  if (def.id === "luma") b.show("glow", 1);
}

export function targetPose(def: AvatarDefinition, reaction: Reaction, t: number, energy: number): Pose {
  const b = new PoseBuilder(energy);
  switch (reaction) {
    case "listening":
      idle(b, def, t), listening(b, def, t);
      break;
    case "thinking":
      idle(b, def, t), thinking(b, t);
      break;
    case "done":
      done(b, def, t, t);
      break;
    case "hello":
      hello(b, def, t, t);
      break;
    case "attention":
      idle(b, def, t), attention(b, def, t);
      break;
    default:
      idle(b, def, t);
  }
  return b.pose;
}

const snap = (v: number, step: number) => Math.round(v / step) * step;

// The pixel look: the head slides instead of tilting, the body never rolls, arms snap to 15 degrees,
// offsets to 2 units, blinks are all or nothing.
function pixelate(pose: Pose): Pose {
  for (const [name, p] of Object.entries(pose)) {
    if (name === "head") p.x += p.r * 0.6, (p.r = 0);
    if (name === "root" || name === "body" || name === "stance") p.r = 0;
    if (name === "armL" || name === "armR") p.r = snap(p.r, 15);
    p.x = snap(p.x, 2);
    p.y = snap(p.y, 2);
    if (name === "eyes") p.sy = p.sy < 0.6 ? 0.1 : 1;
    if (name === "stance") p.sy = 1;
  }
  return pose;
}

// One character's animation state: the time, the smoothed pose and the reaction it plays. Smoothed
// rigs start from the neutral pose, so each reaction's entrance eases in.
export class Animator {
  private pose: Pose = {};
  private time = 0;

  constructor(
    private readonly def: AvatarDefinition,
    private readonly reaction: Reaction,
    private readonly energy: number,
  ) {}

  get pixel(): boolean {
    return this.def.family === "pixel";
  }

  // Advances by `dt` seconds (capped at 0.05, or at the resting step while at rest) and returns the
  // pose to draw.
  step(dt: number): Pose {
    const cap = this.resting() ? restingStep(this.def.rig) + 0.1 : 0.05;
    const advance = Math.min(Math.max(dt, 0), cap);
    this.time += advance;
    return this.frame(this.time, Math.min(advance, 0.06));
  }

  // Seconds until the next frame is worth drawing: 0 (the next display frame) while anything moves
  // quickly; at rest only the slow breathing and sway go on, drawn midway between blinks and with
  // them, and the blinks' own frames. Painting the overlay is what costs, so rest is kept cheap.
  nextFrameDelay(): number {
    if (!this.resting()) return 0;
    const period = blinkPeriod[this.def.rig];
    const untilBlink = period - 0.25 - (this.time % period);
    // Closer than that, the wait would be next to nothing (a frame like the last, or a caller that
    // steps by the delay stuck on the spot).
    if (untilBlink < blinkStep) return blinkStep;
    return Math.min(restingStep(this.def.rig), untilBlink);
  }

  private resting(): boolean {
    if (this.energy === 0) return false;
    if (this.reaction === "idle") return true;
    if (this.reaction === "done") return this.time >= doneLength + 0.5;
    if (this.reaction === "hello") return this.time >= helloLength(this.def.id) + 0.5;
    return false;
  }

  // The still neutral pose: time 0, idle, no energy, no smoothing.
  static still(def: AvatarDefinition): Pose {
    return targetPose(def, "idle", 0, 0);
  }

  private frame(time: number, dt: number): Pose {
    if (this.pixel) return pixelate(targetPose(this.def, this.reaction, Math.floor(time * 9) / 9, this.energy));
    const target = targetPose(this.def, this.reaction, time, this.energy);
    if (this.def.rig === "pet") return (this.pose = target);
    const rate = this.def.rig === "people" ? (smoothingRate[this.def.id] ?? 14) : 13;
    const k = 1 - Math.exp(-rate * dt);
    const next: Pose = {};
    for (const name of new Set([...Object.keys(target), ...Object.keys(this.pose)])) {
      const t = target[name] ?? neutralPart(name);
      const c = this.pose[name] ?? neutralPart(name);
      next[name] = {
        x: c.x + (t.x - c.x) * k,
        y: c.y + (t.y - c.y) * k,
        r: c.r + (t.r - c.r) * k,
        sx: c.sx + (t.sx - c.sx) * k,
        sy: c.sy + (t.sy - c.sy) * k,
        o: c.o + (t.o - c.o) * k,
      };
    }
    return (this.pose = next);
  }

  // The few values the people and part rigs expose on the picture for tests and tools.
  summary(pose: Pose): string | null {
    if (this.def.rig === "pet") return null;
    const round = (v: number | undefined) => Math.round((v ?? 0) * 10) / 10;
    return JSON.stringify({ arm: round(pose.armR?.r), lift: round(pose.lift?.y), head: round(pose.head?.r) });
  }
}
