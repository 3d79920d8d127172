import { describe, expect, it } from "vitest";
import { flush, makeTest } from "./fake_hotkey_test";

describe("the shortcut test", () => {
  it("toggle mode: press starts, press stops, the recognised words pass", async () => {
    const t = makeTest("toggle");
    await t.test.start();
    expect(t.seen.phases).toEqual(["arming", "waiting"]);
    expect(t.shortcuts.calls).toEqual(["unregister CommandOrControl+Shift+Space", "register CommandOrControl+Shift+Space"]);
    expect(t.timers.has(8000)).toBe(true);
    t.shortcuts.press("Pressed");
    await flush();
    expect(t.phase()).toBe("recording");
    expect(t.timers.has(8000)).toBe(false);
    t.shortcuts.press("Released");
    t.shortcuts.press("Pressed");
    await flush();
    expect(t.seen.phases.slice(2)).toEqual(["preparing", "recording", "processing", "passed"]);
    expect([t.seen.text, t.microphone.stopped, t.seen.outcomes]).toEqual(["Hello world.", 1, [null]]);
  });

  it("hold mode: a release while the microphone opens stops it as soon as it is open", async () => {
    const t = makeTest("hold");
    await t.test.start();
    t.microphone.hold = true;
    t.shortcuts.press("Pressed");
    await flush();
    t.shortcuts.press("Released");
    await flush();
    expect(t.phase()).toBe("preparing");
    t.microphone.release();
    await flush();
    expect(t.seen.phases.slice(2)).toEqual(["preparing", "recording", "processing", "passed"]);
  });

  it("a recording stops by itself after 30 seconds and is transcribed", async () => {
    const t = makeTest();
    await t.test.start();
    t.shortcuts.press("Pressed");
    await flush();
    t.timers.fire(30_000);
    await flush();
    expect([t.phase(), t.engine.recordings]).toEqual(["passed", 1]);
  });

  it.each([
    ["a stock phrase is no speech", { finalizedText: "Thank you for watching!", rawText: "" }, false, "no-speech", ""],
    ["raw text alone is tested and shown", { finalizedText: "  ", rawText: " hello there " }, false, "passed", "hello there"],
    ["empty text is no speech", { finalizedText: "", rawText: "" }, false, "no-speech", ""],
    ["an engine failure", { finalizedText: "x", rawText: "x" }, true, "transcription-failed", ""],
  ])("%s", async (_name, answer, fail, phase, text) => {
    const t = makeTest();
    t.engine.answer = answer;
    t.engine.fail = fail;
    await t.test.start();
    t.shortcuts.press("Pressed");
    await flush();
    t.shortcuts.press("Pressed");
    await flush();
    expect([t.phase(), t.seen.text]).toEqual([phase, text]);
  });

  it.each([
    ["the microphone does not open", (t: ReturnType<typeof makeTest>) => (t.microphone.failOpen = true)],
    ["the recording gives no audio", (t: ReturnType<typeof makeTest>) => (t.microphone.failStop = new Error("silent"))],
  ])("capture fails when %s", async (_name, arrange) => {
    const t = makeTest();
    arrange(t);
    await t.test.start();
    t.shortcuts.press("Pressed");
    await flush();
    t.shortcuts.press("Pressed");
    await flush();
    expect([t.phase(), t.engine.recordings]).toEqual(["capture-failed", 0]);
  });

  it.each([
    ["refused", { refuse: true, confirm: true }],
    ["not confirmed", { refuse: false, confirm: false }],
  ])("a shortcut that is %s is unavailable", async (_name, facility) => {
    const t = makeTest();
    Object.assign(t.shortcuts, facility);
    await t.test.start();
    expect(t.phase()).toBe("unavailable");
    expect(t.timers.has(8000)).toBe(false);
  });

  it("no press within 8 seconds times out and releases the shortcut", async () => {
    const t = makeTest();
    await t.test.start();
    t.timers.fire(8000);
    await flush();
    expect(t.phase()).toBe("timeout");
    expect(t.shortcuts.calls.at(-1)).toBe("unregister CommandOrControl+Shift+Space");
    t.shortcuts.press("Pressed");
    await flush();
    expect(t.microphone.opened).toBe(0);
  });

  it("\"It didn't work?\" gives the same at once", async () => {
    const t = makeTest();
    await t.test.start();
    t.test.giveUp();
    await flush();
    expect([t.phase(), t.timers.has(8000), t.shortcuts.calls.at(-1)]).toEqual(["timeout", false, "unregister CommandOrControl+Shift+Space"]);
  });

  it("leaving the step while recording closes the microphone, releases the shortcut and reports nothing more", async () => {
    const t = makeTest();
    await t.test.start();
    t.shortcuts.press("Pressed");
    await flush();
    const reported = t.seen.phases.length;
    await t.test.end();
    await flush();
    expect([t.microphone.stopped, t.engine.recordings, t.seen.phases.length]).toEqual([1, 0, reported]);
    expect(t.shortcuts.calls.at(-1)).toBe("unregister CommandOrControl+Shift+Space");
    expect(t.timers.has(30_000)).toBe(false);
  });

  it("a new test silences the old one", async () => {
    const t = makeTest();
    await t.test.start();
    t.microphone.hold = true;
    t.shortcuts.press("Pressed");
    await flush();
    await t.test.start();
    t.microphone.release();
    await flush();
    // The first microphone opened for a replaced session is closed at once.
    expect(t.microphone.stopped).toBe(1);
    expect(t.seen.phases.slice(-2)).toEqual(["arming", "waiting"]);
  });
});

describe("the shortcut after the test", () => {
  it("leaving without a test releases nothing, so the shell's own registration is never undone", async () => {
    const t = makeTest();
    await t.test.end();
    expect(t.shortcuts.calls).toEqual([]);
  });

  it("a test whose registration was refused leaves nothing to release", async () => {
    const t = makeTest();
    t.shortcuts.refuse = true;
    await t.test.start();
    const before = t.shortcuts.calls.length;
    await t.test.end();
    expect(t.shortcuts.calls.length).toBe(before);
  });
});
