// The overlay's calls on its own window and to the main window: resizing, hit shapes, drag and the
// settle step that snaps and reports the position. Failures are logged or ignored as the overlay
// keeps working with what it had.
import { emitEventTo, invokeCommand, listenEvent, type Unsubscribe } from "../bridge/native_bridge";
import { currentMonitor, windowHandle } from "../bridge/shell_api";
import { companionLabel, workAreaOf } from "./companion_shell";
import { snapToWorkAreaEdge } from "./companion_placement";
import type { HitShapeReport } from "./overlay_layout";

export const dragEndedEvent = "shell://window-drag-ended";

const own = () => windowHandle(companionLabel);

export function resizeOverlay(width: number, height: number): void {
  own()
    .setSize(width, height)
    .catch(() => console.warn("CompanionWindow: setSize failed"));
}

export function sendHitShapes(report: HitShapeReport): Promise<unknown> {
  return invokeCommand("companion_set_hit_shapes", { shapes: report.shapes, solid: report.solid });
}

export function applyNativePanel(): void {
  invokeCommand<string>("companion_apply_native_panel")
    .then((text) => console.info("[companion]", text))
    .catch(() => console.warn("[companion] native panel apply failed"));
}

export const startOverlayDrag = () => own().startDragging();

export function hideOverlay(): void {
  emitEventTo("main", "companion-hide-requested", {}).catch(() => {});
  own()
    .hide()
    .catch(() => {});
}

export function askMain(event: "companion-open-settings" | "companion-show-main"): void {
  emitEventTo("main", event, {}).catch(() => {});
}

// Reads where the window stands; after a release it snaps to a near work-area edge first.
export async function settleOverlay(released: boolean): Promise<void> {
  const win = own();
  const [position, size, monitor] = await Promise.all([win.outerPosition(), win.outerSize(), currentMonitor(companionLabel)]);
  let reported = position;
  if (released && monitor) {
    const snapped = snapToWorkAreaEdge(position, size, workAreaOf(monitor));
    if (snapped) {
      await win.setPosition(snapped.x, snapped.y);
      reported = snapped;
    }
  }
  await emitEventTo("main", "companion-position-changed", { x: reported.x, y: reported.y });
}

export const onOverlayMoved = (handler: () => void): Promise<Unsubscribe> => own().onMoved(handler);

// The shell tells when a window-manager move it started has ended, as the page may not see the
// button's release while the window manager holds the pointer.
export function onOverlayDragEnded(handler: () => void): Promise<Unsubscribe> {
  return listenEvent<{ label: string }>(dragEndedEvent, (envelope) => {
    if (envelope.payload?.label === companionLabel) handler();
  });
}
