// Lets the page draw the completed state before the paste takes the focus elsewhere: two display
// frames, bounded by 200 ms because hidden or throttled pages may never deliver a frame.
export interface PaintHost {
  hidden: boolean;
  requestAnimationFrame?: (callback: () => void) => unknown;
  setTimeout: (callback: () => void, ms: number) => unknown;
}

function defaultHost(): PaintHost {
  const g = globalThis as typeof globalThis & { document?: Document };
  return {
    hidden: g.document?.hidden === true,
    requestAnimationFrame: typeof g.requestAnimationFrame === "function" ? (cb) => g.requestAnimationFrame(cb) : undefined,
    setTimeout: (cb, ms) => g.setTimeout(cb, ms),
  };
}

export function waitForPaint(host: PaintHost = defaultHost()): Promise<void> {
  const frame = host.requestAnimationFrame;
  if (host.hidden || !frame) return Promise.resolve();
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      resolve();
    };
    frame(() => frame(finish));
    host.setTimeout(finish, 200);
  });
}
