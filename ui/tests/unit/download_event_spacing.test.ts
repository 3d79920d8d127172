import { describe, expect, it } from "vitest";
import { DownloadEventSpacing, type SpacingClock } from "../../src/models/download_event_spacing";

// A clock whose timers run only when the test moves time on.
function testClock() {
  let now = 0;
  let timers: { at: number; run: () => void }[] = [];
  const clock: SpacingClock = {
    now: () => now,
    after: (ms, run) => {
      const timer = { at: now + ms, run };
      timers.push(timer);
      return () => (timers = timers.filter((t) => t !== timer));
    },
  };
  const advanceTo = (time: number) => {
    for (;;) {
      const next = timers.filter((t) => t.at <= time).sort((a, b) => a.at - b.at)[0];
      if (!next) break;
      timers = timers.filter((t) => t !== next);
      now = next.at;
      next.run();
    }
    now = time;
  };
  return { clock, advanceTo };
}

// [time, event kind, model, received bytes]: what arrives, and what the listener hears.
type Line = [at: number, kind: string, model: string, bytes?: number];
const message = (kind: string, model: string, bytes?: number) => ({
  event: `quiren-download-${kind}`,
  id: 1,
  payload: kind === "progress" ? { modelId: model, receivedBytes: bytes, source: "mirror", totalBytes: 1000 } : { modelId: model },
});

function hear(arrivals: Line[]): Line[] {
  const { clock, advanceTo } = testClock();
  const heard: Line[] = [];
  const spacing = new DownloadEventSpacing((event, m) => {
    const { payload } = m as ReturnType<typeof message>;
    const kind = event.slice("quiren-download-".length);
    heard.push(kind === "progress" ? [clock.now(), kind, payload.modelId, (payload as { receivedBytes: number }).receivedBytes] : [clock.now(), kind, payload.modelId]);
  }, clock);
  for (const [at, kind, model, bytes] of arrivals) {
    advanceTo(at);
    spacing.push(`quiren-download-${kind}`, message(kind, model, bytes));
  }
  advanceTo(10_000);
  return heard;
}

describe("download progress events as the listener hears them", () => {
  it.each<[string, Line[], Line[]]>([
    [
      "events already spaced pass at once",
      [[0, "progress", "small", 1], [100, "progress", "small", 2], [250, "progress", "small", 3]],
      [[0, "progress", "small", 1], [100, "progress", "small", 2], [250, "progress", "small", 3]],
    ],
    [
      "two late events arriving together: the second waits out the gap",
      [[0, "progress", "small", 1], [174, "progress", "small", 2], [174, "progress", "small", 3]],
      [[0, "progress", "small", 1], [174, "progress", "small", 2], [274, "progress", "small", 3]],
    ],
    [
      "a burst is heard as its newest event",
      [[0, "progress", "small", 1], [10, "progress", "small", 2], [20, "progress", "small", 3], [30, "progress", "small", 4]],
      [[0, "progress", "small", 1], [100, "progress", "small", 4]],
    ],
    [
      "done passes at once and drops the held progress",
      [[0, "progress", "small", 1], [20, "progress", "small", 2], [30, "done", "small"]],
      [[0, "progress", "small", 1], [30, "done", "small"]],
    ],
    [
      "failed passes at once and drops the held progress",
      [[0, "progress", "small", 1], [20, "progress", "small", 2], [30, "failed", "small"]],
      [[0, "progress", "small", 1], [30, "failed", "small"]],
    ],
    [
      "cancelled passes at once, even right after the last progress",
      [[0, "progress", "small", 1], [1, "cancelled", "small"]],
      [[0, "progress", "small", 1], [1, "cancelled", "small"]],
    ],
    [
      "downloads of two models are spaced each on its own",
      [[0, "progress", "small", 1], [10, "progress", "base", 1], [50, "progress", "small", 2], [60, "progress", "base", 2]],
      [[0, "progress", "small", 1], [10, "progress", "base", 1], [100, "progress", "small", 2], [110, "progress", "base", 2]],
    ],
    [
      "another model's end keeps this model's held progress",
      [[0, "progress", "small", 1], [20, "progress", "small", 2], [30, "done", "base"]],
      [[0, "progress", "small", 1], [30, "done", "base"], [100, "progress", "small", 2]],
    ],
    [
      "a new download after an end starts afresh",
      [[0, "progress", "small", 1], [20, "cancelled", "small"], [30, "progress", "small", 5]],
      [[0, "progress", "small", 1], [20, "cancelled", "small"], [30, "progress", "small", 5]],
    ],
  ])("%s", (_name, arrivals, expected) => expect(hear(arrivals)).toEqual(expected));

  it("passes events of other kinds untouched, and holds nothing once stopped", () => {
    const { clock, advanceTo } = testClock();
    const heard: string[] = [];
    const spacing = new DownloadEventSpacing((event) => heard.push(`${clock.now()} ${event}`), clock);
    spacing.push("quiren-download-progress", message("progress", "small", 1));
    spacing.push("quiren-download-progress", message("progress", "small", 2));
    spacing.push("download-saved", { event: "download-saved", id: 2, payload: { path: "/tmp/x.md" } });
    spacing.stop();
    advanceTo(1000);
    expect(heard).toEqual(["0 quiren-download-progress", "0 download-saved"]);
  });
});
