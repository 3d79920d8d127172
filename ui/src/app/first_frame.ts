// The shell keeps a window hidden until its page tells that its first view is in place, so the
// window appears with that view rather than blank, and the shell's thread never waits on a web
// process that is still running the page's script. Style and layout are done before the report,
// while the window is still hidden, so that showing it costs only the painting.

interface FrameHandler {
  postMessage(message: string): Promise<unknown>;
}

type FrameWindow = { webkit?: { messageHandlers?: Record<string, FrameHandler | undefined> } };

// Name of the shell's message handler that hears the report.
export const firstFrameHandlerName = "parluneFirstFrame";

// When the page's first frame was painted, in the page's milliseconds, once the page start knows it.
export let firstFramePaintedAt: number | undefined;

// Lays out `root` and tells the shell that the first view is ready; resolves to true when the shell
// shows the window for it now, false when the window stays hidden (or there is no shell).
export async function reportFirstFrame(root: Element | null): Promise<boolean> {
  root?.getBoundingClientRect();
  const handler = (window as unknown as FrameWindow).webkit?.messageHandlers?.[firstFrameHandlerName];
  if (!handler) return false;
  try {
    return (await handler.postMessage("")) === true;
  } catch {
    return false;
  }
}

// Resolves once the page is visible and a frame has been painted, or after `limitMs` at the latest
// (a window that is never shown must not hold the page's start).
export function firstFramePainted(limitMs = 1000): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = (painted: boolean) => {
      if (done) return;
      done = true;
      document.removeEventListener("visibilitychange", onVisible);
      if (painted) firstFramePaintedAt = performance.now();
      resolve();
    };
    // A task queued from the frame's callback runs once that frame has been painted.
    const afterFrame = () => requestAnimationFrame(() => setTimeout(() => finish(true), 0));
    const onVisible = () => {
      if (document.visibilityState === "visible") afterFrame();
    };
    if (document.visibilityState === "visible") afterFrame();
    else document.addEventListener("visibilitychange", onVisible);
    setTimeout(() => finish(false), limitMs);
  });
}
