// Press, long press and drag on the overlay. A press starts a long-press timer; moving more than
// 5 px first turns it into a native window drag instead. The drag is settled 250 ms after the last
// release or window move, so a drag that the window manager finishes on its own (the page may never
// see the release) still reports where the window ended up.
import { overlayTimings } from "./overlay_layout";

export interface GestureEnvironment {
  startDrag(): Promise<void>;
  openMenu(): void;
  // The drag has settled; `released` tells whether the pointer was let go (then it snaps).
  settle(released: boolean): Promise<void>;
  setTimer(run: () => void, ms: number): number;
  clearTimer(id: number): void;
}

interface Press {
  x: number;
  y: number;
  timer: number | null;
  consumed: boolean;
}

interface Drag {
  released: boolean;
}

export class OverlayGestures {
  private press: Press | null = null;
  private drag: Drag | null = null;
  private settleTimer: number | null = null;

  constructor(private readonly env: GestureEnvironment) {}

  pointerDown(x: number, y: number): void {
    this.cancelPress();
    const press: Press = { x, y, timer: null, consumed: false };
    press.timer = this.env.setTimer(() => {
      press.timer = null;
      if (press.consumed) return;
      press.consumed = true;
      this.env.openMenu();
    }, overlayTimings.longPress);
    this.press = press;
  }

  pointerMove(x: number, y: number): void {
    const press = this.press;
    if (!press || press.consumed) return;
    if (Math.hypot(x - press.x, y - press.y) <= overlayTimings.dragThreshold) return;
    press.consumed = true;
    this.clearPressTimer(press);
    this.clearSettle();
    const drag: Drag = { released: false };
    this.drag = drag;
    this.env.startDrag().catch(() => {
      if (this.drag === drag) this.drag = null;
    });
  }

  // Release or cancel on the overlay itself.
  pointerUp(): void {
    this.cancelPress();
  }

  // Release or cancel anywhere in the page.
  pointerUpAnywhere(): void {
    if (!this.drag || this.drag.released) return;
    this.drag.released = true;
    this.restartSettle();
  }

  windowMoved(): void {
    if (this.drag) this.restartSettle();
  }

  dispose(): void {
    this.cancelPress();
    this.clearSettle();
    this.drag = null;
  }

  private restartSettle(): void {
    this.clearSettle();
    this.settleTimer = this.env.setTimer(() => {
      this.settleTimer = null;
      const drag = this.drag;
      if (!drag) return;
      if (drag.released) this.drag = null;
      this.env.settle(drag.released).catch(() => {});
    }, overlayTimings.dragSettle);
  }

  private clearSettle(): void {
    if (this.settleTimer !== null) this.env.clearTimer(this.settleTimer);
    this.settleTimer = null;
  }

  private clearPressTimer(press: Press): void {
    if (press.timer !== null) this.env.clearTimer(press.timer);
    press.timer = null;
  }

  private cancelPress(): void {
    if (this.press) this.clearPressTimer(this.press);
    this.press = null;
  }
}
