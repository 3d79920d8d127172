// The shell keeps a window hidden until its page tells that its first view is in place, so the
// window appears with that view rather than blank, and the shell's thread never waits on a web
// process that is still running the page's script. Style and layout are done before the report,
// while the window is still hidden, so that showing it costs only the painting. Once that frame is
// painted (or the window stays hidden) the page says so again: the shell holds the other windows'
// pages until then, as they would share the web process with this frame's style, layout and paint.

interface FrameHandler {
  postMessage(message: string): Promise<unknown>;
}

type FrameWindow = { webkit?: { messageHandlers?: Record<string, FrameHandler | undefined> } };

// Name of the shell's message handler that hears the report.
export const firstFrameHandlerName = "parluneFirstFrame";

// When the page's first frame was painted, in the page's milliseconds, once the page start knows it.
export let firstFramePaintedAt: number | undefined;

// The second report's message; the first one's is empty.
export const firstFrameShownMessage = "shown";

function frameHandler(): FrameHandler | undefined {
  return (window as unknown as FrameWindow).webkit?.messageHandlers?.[firstFrameHandlerName];
}

// Lays out `root` and tells the shell that the first view is ready; when the shell shows the window
// for it now, waits until that frame is painted. Then tells the shell that the first view is shown
// and resolves. Without a shell it resolves at once.
export async function showFirstFrame(root: Element | null): Promise<void> {
  root?.getBoundingClientRect();
  const handler = frameHandler();
  if (!handler) return;
  let shownNow = false;
  try {
    shownNow = (await handler.postMessage("")) === true;
  } catch {
    // The shell shows the window in its own time.
  }
  if (shownNow) await firstFramePainted();
  handler.postMessage(firstFrameShownMessage).catch(() => {});
}

// Resolves once the page is visible and a frame has been painted, or after `limitMs` at the latest
// (a window that is never shown must not hold the page's start).
function firstFramePainted(limitMs = 1000): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = (painted: boolean) => {
      if (done) return;
      done = true;
      if (painted) firstFramePaintedAt = performance.now();
      resolve();
    };
    // A hidden page runs no frame callbacks: one asked for now runs in the first frame once the
    // window is shown, before that frame is painted, and a task queued from it runs once the frame
    // is painted. Asked for only when the page turns visible, it would wait for the frame after
    // (some 30 ms more, measured), and so would the window's first draw.
    const afterVisibleFrame = () =>
      requestAnimationFrame(() => {
        if (document.visibilityState === "visible") setTimeout(() => finish(true), 0);
        else afterVisibleFrame();
      });
    afterVisibleFrame();
    setTimeout(() => finish(false), limitMs);
  });
}
