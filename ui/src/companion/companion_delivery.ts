// The main page's three ways of getting a snapshot onto the screen (the controller's push, the
// reaction to state changes, the mascot's show), ordered by one generation counter: every attempt
// takes a number first and stops at its next asynchronous step when a newer attempt has started, so
// an older snapshot never overwrites a newer one. The overlay is placed once per page lifetime (once
// more when the setup wizard gives way to the shell), and a snapshot is sent only when what the
// overlay shows differs from the last one sent. An event reaches only listeners that are registered
// already, and the overlay's page starts after the main page: when the overlay reports that it
// listens, the last snapshot is sent again, in case it came too early.
import { placeCompanionWindow, type PlacementHost, type Point } from "./companion_placement";
import type { CompanionSnapshot } from "./companion_snapshot";

export const companionStateEvent = "companion-state";

export interface CompanionWindowOps extends PlacementHost {
  show(): Promise<void>;
  hide(): Promise<void>;
}

export interface CompanionDeliveryHost {
  isDesktop(): boolean;
  // The overlay window, or null when the shell has none.
  findWindow(): Promise<CompanionWindowOps | null>;
  emit(snapshot: CompanionSnapshot): Promise<void>;
  savedPosition(): Point | null;
}

// What the overlay draws: the paste line and the enabled flag never show, so a change of only those
// is not worth a message.
function visibleKey(snapshot: CompanionSnapshot): string {
  const { pasteStatus: _paste, enabled: _enabled, ...shown } = snapshot;
  return JSON.stringify(shown);
}

export class CompanionDelivery {
  private generation = 0;
  private placed = false;
  private lastSent: string | null = null;
  private lastSnapshot: CompanionSnapshot | null = null;
  // Set while sends fail: a refusal is written to the trace once, not at every later attempt.
  private refusalReported = false;

  constructor(private readonly host: CompanionDeliveryHost) {}

  // The controller's per-moment push; failures are the caller's to ignore.
  async push(snapshot: CompanionSnapshot): Promise<void> {
    if (!this.host.isDesktop()) return;
    const g = ++this.generation;
    const win = await this.host.findWindow();
    if (!win) return;
    await this.deliver(g, win, snapshot);
  }

  // The reaction to any change of the current snapshot, the hidden flag or the saved position.
  // Returns the failure text for the status line, or null.
  async sync(snapshot: CompanionSnapshot, hiddenUntilNextDictation: boolean): Promise<string | null> {
    if (!this.host.isDesktop()) return null;
    const g = ++this.generation;
    try {
      const win = await this.host.findWindow();
      if (!win || g < this.generation) return null;
      if (!snapshot.enabled || hiddenUntilNextDictation) {
        await win.hide();
        return null;
      }
      await this.deliver(g, win, snapshot);
      return null;
    } catch (error) {
      return failureText(error, "Unable to sync floating companion.");
    }
  }

  // The mascot button; returns the status text to show ("" clears it).
  async show(snapshot: CompanionSnapshot): Promise<string> {
    if (!this.host.isDesktop()) return "";
    const g = ++this.generation;
    try {
      const win = await this.host.findWindow();
      if (!win) return "Floating companion window is unavailable.";
      await this.deliver(g, win, { ...snapshot, enabled: true });
      return "";
    } catch (error) {
      return failureText(error, "Unable to show floating companion.");
    }
  }

  // The main window's top bar appears when the setup wizard ends: a default place chosen beside the
  // wizard is chosen again against the shell, and a place the user dragged the overlay to is kept.
  async placeAgain(): Promise<void> {
    if (!this.host.isDesktop() || !this.placed || this.host.savedPosition()) return;
    const win = await this.host.findWindow();
    if (win) await placeCompanionWindow(win, null);
  }

  // The overlay's page has started (or started again) and listens now.
  async overlayReady(): Promise<void> {
    const snapshot = this.lastSnapshot;
    if (!this.host.isDesktop() || !snapshot || this.lastSent === null) return;
    await this.host.emit(snapshot).catch(() => {});
  }

  private async deliver(g: number, win: CompanionWindowOps, snapshot: CompanionSnapshot): Promise<void> {
    if (!this.placed) {
      await placeCompanionWindow(win, this.host.savedPosition());
      this.placed = true;
    }
    if (g < this.generation) return;
    await win.show();
    if (g < this.generation) return;
    const key = visibleKey(snapshot);
    if (key === this.lastSent) return;
    this.lastSent = key;
    this.lastSnapshot = snapshot;
    try {
      await this.host.emit(snapshot);
      this.refusalReported = false;
    } catch (error) {
      // Forgotten, so the next snapshot is sent even when it shows the same.
      this.lastSent = null;
      if (!this.refusalReported) {
        this.refusalReported = true;
        console.warn(`[companion] snapshot not delivered: ${failureText(error, "no reason given")}`);
      }
      throw error;
    }
  }
}

function failureText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error) return error;
  return fallback;
}
