// The overlay's own decisions, apart from drawing: its window size per layout, the hit shapes it
// reports, the timer text, the level bar heights and the short texts the layouts derive from the
// snapshot.
import type { CompanionSnapshot } from "./companion_snapshot";
import { shortenText } from "./text_cut";

export type DisplayMode = "card" | "pet";

export const overlayTimings = {
  dragThreshold: 5,
  longPress: 600,
  dragSettle: 250,
  menuCloseDelay: 450,
  hitReReport: 260,
  clockRefresh: 500,
} as const;

export function companionWindowSize(mode: DisplayMode, phase: string, menuOpen: boolean): { width: number; height: number } {
  if (mode === "card") return menuOpen ? { width: 300, height: 238 } : { width: 300, height: 104 };
  if (menuOpen) return { width: 220, height: 230 };
  return phase === "idle" ? { width: 120, height: 120 } : { width: 360, height: 118 };
}

export function windowSizeKey(mode: DisplayMode, phase: string, menuOpen: boolean): string {
  return [mode, phase, menuOpen ? "menu" : "normal"].join(":");
}

export type HitShape = { kind: "circle"; cx: number; cy: number; r: number } | { kind: "rect"; x: number; y: number; w: number; h: number };

export interface HitShapeReport {
  shapes: HitShape[];
  solid: boolean;
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const solidReport: HitShapeReport = { shapes: [], solid: true };

// The avatar circle and, outside idle, the speech bubble; a card or an open menu takes the whole window.
export function hitShapeReport(mode: DisplayMode, phase: string, menuOpen: boolean, avatar: Box | null, bubble: Box | null): HitShapeReport {
  if (mode === "card" || menuOpen) return solidReport;
  const shapes: HitShape[] = [];
  if (avatar && avatar.width > 0) {
    shapes.push({
      kind: "circle",
      cx: Math.round(avatar.left + avatar.width / 2),
      cy: Math.round(avatar.top + avatar.height / 2),
      r: Math.round(avatar.width / 2 + 6),
    });
  }
  if (phase !== "idle" && bubble && bubble.width > 0) {
    shapes.push({
      kind: "rect",
      x: Math.round(bubble.left - 4),
      y: Math.round(bubble.top - 4),
      w: Math.round(bubble.width + 8),
      h: Math.round(bubble.height + 8),
    });
  }
  return shapes.length ? { shapes, solid: false } : solidReport;
}

// Sends a report only when it differs from the last one sent; a failed send is logged and forgotten,
// so the same report is tried again next time.
export class HitShapeReporter {
  private last: string | null = null;

  constructor(private readonly send: (report: HitShapeReport) => Promise<unknown>) {}

  report(report: HitShapeReport): void {
    const text = JSON.stringify(report);
    if (text === this.last) return;
    this.last = text;
    this.send(report).catch(() => {
      if (this.last === text) this.last = null;
      console.warn("[companion] hit shape report failed");
    });
  }
}

const two = (n: number) => String(n).padStart(2, "0");

export function elapsedText(now: number, startedAt: number | undefined): string {
  if (startedAt === undefined) return "00:00";
  const s = Math.max(0, Math.floor((now - startedAt) / 1000));
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

export function levelBarHeight(band: number): number {
  return Math.round(4 + Math.min(1, Math.max(0, band)) * 16);
}

export const silentBands = (): number[] => [0, 0, 0, 0, 0, 0, 0];

export const phaseWords: Record<string, string> = {
  recording: "Live",
  processing: "Working",
  complete: "Done",
  blocked: "Setup",
  error: "Action",
};

export const phaseWord = (phase: string) => phaseWords[phase] ?? "Ready";

const petPhaseWords: Record<string, string> = {
  recording: "Parlune is recording",
  processing: "Parlune is transcribing",
  complete: "Parlune finished",
  error: "Parlune encountered an error",
  blocked: "Parlune needs setup",
};

export function petLabel(snapshot: CompanionSnapshot): string {
  return `${petPhaseWords[snapshot.phase] ?? "Parlune is ready"} · ${snapshot.engineBadge.aria}`;
}

// The card's message line for blocked and error: the first sentence of the summary, kept short.
export function firstSentence(summary: string): string {
  const text = summary.replace(/\s+/g, " ").trim();
  const match = /^.*?[.!?](?= |$)/.exec(text);
  const sentence = match ? match[0] : text;
  return shortenText(sentence, 74, 71);
}

export function cardMessage(snapshot: CompanionSnapshot): { message: string; action: string } {
  return {
    message: firstSentence(snapshot.summary) || snapshot.detail || "Parlune needs attention.",
    action: snapshot.detail || "Check the main window",
  };
}
