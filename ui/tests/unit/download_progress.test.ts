import { describe, expect, it } from "vitest";
import { downloadEtaText, idleProgress, nextEtaReference, reduceDownloadEvent, type DownloadProgress } from "../../src/models/download_progress";

type Step = [event: string, message: unknown];
const envelope = (event: string, payload: unknown) => ({ event, id: 7, payload });
const fold = (steps: Step[], modelId = "small") => steps.reduce((s, [event, message]) => reduceDownloadEvent(s, modelId, event, message), idleProgress);

const progress = (receivedBytes: unknown, totalBytes: unknown, source: unknown = "mirror", modelId = "small") => ({ modelId, receivedBytes, source, totalBytes });

describe("download progress over the event sequences", () => {
  it.each<[string, Step[], DownloadProgress]>([
    ["no events", [], idleProgress],
    [
      "progress from bare payloads",
      [["quiren-download-progress", progress(10, 100)], ["quiren-download-progress", progress(60, 100, "upstream")]],
      { phase: "downloading", receivedBytes: 60, totalBytes: 100, source: "upstream", message: "" },
    ],
    [
      "progress from event objects, then done keeps the counts",
      [["quiren-download-progress", envelope("quiren-download-progress", progress(50, 100))], ["quiren-download-done", envelope("quiren-download-done", { modelId: "small" })]],
      { phase: "done", receivedBytes: 50, totalBytes: 100, source: "mirror", message: "" },
    ],
    [
      "failure carries its message",
      [["quiren-download-progress", progress(5, 0)], ["quiren-download-failed", { message: "Checksum mismatch (expected a, got b).", modelId: "small" }]],
      { phase: "failed", receivedBytes: 5, totalBytes: 0, source: "mirror", message: "Checksum mismatch (expected a, got b)." },
    ],
    ["failure without a message", [["quiren-download-failed", { modelId: "small" }]], { ...idleProgress, phase: "failed" }],
    ["cancelled before any progress", [["quiren-download-cancelled", envelope("quiren-download-cancelled", { modelId: "small" })]], { ...idleProgress, phase: "cancelled" }],
    [
      "missing and odd fields give zeros and no source",
      [["quiren-download-progress", { modelId: "small", receivedBytes: "2048" }], ["quiren-download-progress", { modelId: "small", receivedBytes: "x", source: "elsewhere" }]],
      { phase: "downloading", receivedBytes: 0, totalBytes: 0, source: null, message: "" },
    ],
    [
      "events of other models and unknown events are ignored",
      [["quiren-download-progress", progress(10, 100, "mirror", "base")], ["quiren-download-done", { modelId: "base" }], ["quiren-download-other", { modelId: "small" }], ["quiren-download-failed", null]],
      idleProgress,
    ],
    [
      "a progress event after a cancel starts the run again",
      [["quiren-download-cancelled", { modelId: "small" }], ["quiren-download-progress", progress(70, 100)]],
      { phase: "downloading", receivedBytes: 70, totalBytes: 100, source: "mirror", message: "" },
    ],
  ])("%s", (_name, steps, expected) => expect(fold(steps)).toEqual(expected));

  it("listens to nothing without a model id", () => {
    expect(reduceDownloadEvent(idleProgress, "", "quiren-download-progress", progress(1, 2, "mirror", ""))).toBe(idleProgress);
  });
});

describe("remaining time", () => {
  const running = (receivedBytes: number, totalBytes: number): DownloadProgress => ({ phase: "downloading", receivedBytes, totalBytes, source: "mirror", message: "" });
  const start = { timeMs: 0, receivedBytes: 0 };
  it.each([
    ["within the first five seconds", running(500, 1000), start, 4999, ""],
    ["no bytes gained", running(0, 1000), start, 10000, ""],
    ["total unknown", running(500, 0), start, 10000, ""],
    ["no reference yet", running(500, 1000), null, 10000, ""],
    ["30 seconds left", running(100, 400), start, 10000, "under a minute left"],
    ["just under 45 seconds", running(1000, 5490), start, 10000, "under a minute left"],
    ["5.4 minutes left", running(1000, 33400), start, 10000, "about 5 min left"],
    ["45 seconds round to one minute", running(1000, 5500), start, 10000, "about 1 min left"],
    ["not running", { ...running(100, 400), phase: "done" as const }, start, 10000, ""],
  ])("%s", (_name, state, reference, now, expected) => expect(downloadEtaText(state, reference, now)).toBe(expected));

  it("keeps its reference while downloading and forgets it otherwise", () => {
    const first = nextEtaReference(null, running(300, 1000), 1000);
    expect(first).toEqual({ timeMs: 1000, receivedBytes: 300 });
    expect(nextEtaReference(first, running(600, 1000), 9000)).toBe(first);
    expect(nextEtaReference(first, { ...running(600, 1000), phase: "failed" }, 9000)).toBeNull();
    expect(nextEtaReference(null, idleProgress, 9000)).toBeNull();
  });
});
