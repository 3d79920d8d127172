// The overlay's requests as the main page answers them. Events may arrive wrapped in an envelope
// with a `payload` member; the position is trusted only when both coordinates are finite numbers.
import type { Point } from "./companion_placement";

export const companionRequestEvents = [
  "companion-hide-requested",
  "companion-open-settings",
  "companion-show-main",
  "companion-position-changed",
  // The overlay's page listens for snapshots now (at its start, and again after a reload).
  "companion-ready",
] as const;

export type CompanionRequestEvent = (typeof companionRequestEvents)[number];

export const hiddenUntilNextDictationText = "Floating companion hidden until the next dictation.";

export interface CompanionRequestActions {
  hideUntilNextDictation(): void;
  openSettings(): void;
  showMain(): void;
  savePosition(position: Point): void;
  overlayReady(): void;
}

export function unwrapPayload(event: unknown): unknown {
  if (event && typeof event === "object" && "payload" in event) return (event as { payload: unknown }).payload;
  return event;
}

export function positionFrom(payload: unknown): Point | null {
  if (!payload || typeof payload !== "object") return null;
  const { x, y } = payload as Record<string, unknown>;
  if (typeof x !== "number" || typeof y !== "number" || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  return { x: Math.round(x), y: Math.round(y) };
}

export function handleCompanionRequest(name: CompanionRequestEvent, event: unknown, actions: CompanionRequestActions): void {
  switch (name) {
    case "companion-hide-requested":
      return actions.hideUntilNextDictation();
    case "companion-open-settings":
      return actions.openSettings();
    case "companion-show-main":
      return actions.showMain();
    case "companion-position-changed": {
      const position = positionFrom(unwrapPayload(event));
      if (position) actions.savePosition(position);
      return;
    }
    case "companion-ready":
      return actions.overlayReady();
  }
}
