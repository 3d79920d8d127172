import { describe, expect, it } from "vitest";
import { finalStatus, pasteLine, pasteOutcomeOf, engineLine, type FinalStatusInput } from "../../../src/dictation/final_status";
import { decideDictationStart } from "../../../src/dictation/start_decision";
import { waitForPaint } from "../../../src/dictation/wait_for_paint";

describe("decideDictationStart", () => {
  it.each([
    ["local", false, true, { kind: "start", engine: "local" }],
    ["local", false, false, { kind: "blocked", reason: "local-setup" }],
    ["nimbra", false, false, { kind: "start", engine: "nimbra" }],
    ["nimbra", true, true, { kind: "start", engine: "local" }],
    ["nimbra", true, false, { kind: "blocked", reason: "local-setup" }],
  ] as const)("mode %s, locked %s, engine ready %s", (mode, locked, ready, decision) =>
    expect(decideDictationStart(mode, locked, ready)).toEqual(decision),
  );
});

describe("engineLine", () => {
  it.each([
    [{ engine: "nimbra", fallbackUsed: true }, "Nimbra completed through the backup route."],
    [{ engine: "nimbra", fallbackUsed: false }, "Nimbra transcription completed."],
    [{ engine: "local", fallbackUsed: true, slowWarning: "slow" }, "Local transcription completed with fast fallback after slow profile failed."],
    [{ engine: "local", fallbackUsed: false, slowWarning: "This local pass was slow." }, "This local pass was slow."],
    [{ engine: "local", fallbackUsed: false, profileUsed: "quality" }, "Local transcription completed with quality profile."],
  ] as const)("%j", (input, line) => expect(engineLine({ selectedTier: "slow", ...input })).toBe(line));
});

describe("the final status, first matching rule", () => {
  const pasted = { pasted: true, copied: true, method: "windows-sendinput" };
  const kept = { pasted: false, copied: false, method: "clipboard-changed-kept" };
  const base: FinalStatusInput = { engineLine: "E.", result: pasted, pasteFailureText: null, pasteError: null, saveError: null, saving: true, pasteLastShortcut: "Ctrl+Shift+V" };
  it.each([
    [{ result: null, pasteFailureText: "p", pasteError: "p0", saveError: "s" }, "E. Transcript is shown here, but paste/copy failed (p) and history could not be saved (s)."],
    [{ result: null, pasteFailureText: "p", pasteError: "p0" }, "E. Transcript is shown here, but could not be pasted or copied: p"],
    [{ saveError: "s" }, "E. Transcript is ready, but history could not be saved: s"],
    [{ result: { pasted: false, copied: true, method: "fallback-clipboard" }, pasteError: "r" }, "E. Auto paste failed (r), so Parlune copied the transcript to the clipboard."],
    [{ result: kept }, "E. You copied something while Parlune was transcribing, so the transcript was not pasted. Press Ctrl+Shift+V to paste it."],
    [{ result: kept, pasteLastShortcut: " " }, "E. You copied something while Parlune was transcribing, so the transcript was not pasted. You can paste it from History."],
    [{ result: kept, pasteLastShortcut: "", saving: false }, "E. You copied something while Parlune was transcribing, so the transcript was not pasted. Open Parlune to copy it."],
    [{}, "E."],
    [{ result: { pasted: false, copied: true, method: "clipboard" } }, "E."],
    [{ result: { pasted: false, copied: false, method: "fallback-clipboard" }, pasteError: "r" }, "E. Transcript is available in Parlune, but could not be copied to the clipboard."],
  ] as Array<[Partial<FinalStatusInput>, string]>)("%j", (change, status) => expect(finalStatus({ ...base, ...change })).toBe(status));

  it.each([
    [{ pasted: true, copied: true, method: "x" }, "Pasted into active app", "pasted"],
    [kept, "Kept in Parlune", "kept"],
    [{ pasted: false, copied: true, method: "clipboard" }, "Copied to clipboard", "copied"],
    [{ pasted: false, copied: false, method: "fallback-clipboard" }, "Transcript kept in Parlune", "kept"],
    [null, "Transcript kept in Parlune", "kept"],
  ])("paste line and outcome of %j", (result, line, outcome) => {
    expect(pasteLine(result)).toBe(line);
    expect(pasteOutcomeOf(result)).toBe(outcome);
  });
});

describe("waitForPaint", () => {
  // Frame callbacks and timers that run only when the test says so; a timer keeps its delay.
  function host(hidden: boolean, frames: boolean) {
    const queued: Array<() => void> = [];
    const timers: Array<{ run: () => void; ms: number }> = [];
    return {
      queued,
      timers,
      hidden,
      requestAnimationFrame: frames ? (cb: () => void) => queued.push(cb) : undefined,
      setTimeout: (run: () => void, ms: number) => timers.push({ run, ms }),
    };
  }

  it.each([
    ["a hidden page", true, true],
    ["a page without frame callbacks", false, false],
  ])("completes at once for %s", async (_name, hidden, frames) => {
    const h = host(hidden, frames);
    await waitForPaint(h);
    expect([h.queued.length, h.timers.length]).toEqual([0, 0]);
  });

  it("completes after the second frame, without the timer", async () => {
    const h = host(false, true);
    let done = false;
    void waitForPaint(h).then(() => (done = true));
    expect(h.timers.map((t) => t.ms)).toEqual([200]);
    h.queued.shift()?.();
    await Promise.resolve();
    expect(done).toBe(false);
    h.queued.shift()?.();
    await Promise.resolve();
    expect(done).toBe(true);
    expect(h.queued).toEqual([]);
  });

  it("completes after 200 ms when no frame comes, and a late frame changes nothing", async () => {
    const h = host(false, true);
    let done = false;
    void waitForPaint(h).then(() => (done = true));
    h.timers.shift()?.run();
    await Promise.resolve();
    expect(done).toBe(true);
    h.queued.shift()?.();
    h.queued.shift()?.();
  });
});
