// Spaces the progress events of each download as the page's listeners hear them. The shell sends
// them at least 100 ms apart, but when the page's thread runs late the queued ones arrive together,
// and each would redraw the progress for nothing. A progress event that comes too soon after the
// last one heard is held, and a newer one replaces it: only the newest position matters. The end
// events (done, failed, cancelled) pass at once and drop what is held, so a stale position never
// follows them; events of other kinds pass untouched.
import { listenEvent, type Unsubscribe } from "../bridge/native_bridge";
import { downloadEvents, downloadPayload } from "./download_progress";

export const progressSpacingMs = 100;

export type DownloadEventHandler = (event: string, message: unknown) => void;

export interface SpacingClock {
  now(): number;
  // Runs `run` after about `ms` milliseconds; the returned function cancels it.
  after(ms: number, run: () => void): () => void;
}

const pageClock: SpacingClock = {
  now: () => performance.now(),
  after: (ms, run) => {
    const timer = setTimeout(run, ms);
    return () => clearTimeout(timer);
  },
};

interface Download {
  heardAt: number;
  held: { message: unknown } | null;
  cancelTimer: (() => void) | null;
}

export class DownloadEventSpacing {
  private readonly downloads = new Map<string, Download>();

  constructor(
    private readonly deliver: DownloadEventHandler,
    private readonly clock: SpacingClock = pageClock,
  ) {}

  push(event: string, message: unknown): void {
    const isEnd = event === downloadEvents.done || event === downloadEvents.failed || event === downloadEvents.cancelled;
    if (event !== downloadEvents.progress && !isEnd) return this.deliver(event, message);
    const id = String(downloadPayload(message).modelId ?? "");
    if (isEnd) {
      this.forget(id);
      return this.deliver(event, message);
    }
    let download = this.downloads.get(id);
    if (!download) {
      download = { heardAt: -Infinity, held: null, cancelTimer: null };
      this.downloads.set(id, download);
    }
    download.held = { message };
    this.release(download);
  }

  stop(): void {
    for (const id of [...this.downloads.keys()]) this.forget(id);
  }

  // A pending timer delivers the newest held event; timers may fire a little early, hence the
  // check against the clock each time.
  private release(download: Download): void {
    if (download.cancelTimer || !download.held) return;
    const now = this.clock.now();
    const wait = download.heardAt + progressSpacingMs - now;
    if (wait > 0) {
      download.cancelTimer = this.clock.after(Math.ceil(wait), () => {
        download.cancelTimer = null;
        this.release(download);
      });
      return;
    }
    const { message } = download.held;
    download.held = null;
    download.heardAt = now;
    this.deliver(downloadEvents.progress, message);
  }

  private forget(id: string): void {
    this.downloads.get(id)?.cancelTimer?.();
    this.downloads.delete(id);
  }
}

// Subscribes `handler` to the download events of every model, spaced as above. Subscriptions the
// shell refuses are left out; the returned function drops the others and anything held.
export async function listenDownloadEvents(handler: DownloadEventHandler): Promise<Unsubscribe> {
  const spacing = new DownloadEventSpacing(handler);
  const subscribed = await Promise.allSettled(
    Object.values(downloadEvents).map((event) => listenEvent(event, (envelope) => spacing.push(event, envelope))),
  );
  return () => {
    spacing.stop();
    for (const result of subscribed) if (result.status === "fulfilled") result.value();
  };
}
