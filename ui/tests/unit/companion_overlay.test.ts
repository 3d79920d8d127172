import { describe, expect, it, vi } from "vitest";
import { analysisSize, fitFromPixels } from "../../src/companion/circle_fit";
import {
  cardMessage,
  companionWindowSize,
  elapsedText,
  firstSentence,
  hitShapeReport,
  HitShapeReporter,
  levelBarHeight,
  windowSizeKey,
} from "../../src/companion/overlay_layout";
import { buildCompanionSnapshot } from "../../src/companion/companion_snapshot";

describe("window size and key", () => {
  it.each<["card" | "pet", string, boolean, [number, number]]>([
    ["card", "idle", false, [300, 104]],
    ["card", "recording", true, [300, 238]],
    ["pet", "idle", true, [220, 230]],
    ["pet", "idle", false, [120, 120]],
    ["pet", "recording", false, [360, 118]],
    ["pet", "error", false, [360, 118]],
  ])("%s %s menu=%s", (mode, phase, menu, [w, h]) => expect(companionWindowSize(mode, phase, menu)).toEqual({ width: w, height: h }));
  it("keys by mode, phase and menu", () => expect(windowSizeKey("pet", "recording", true)).toBe("pet:recording:menu"));
});

describe("hit shapes", () => {
  const avatar = { left: 22, top: 22, width: 76, height: 76 };
  const bubble = { left: 110, top: 10, width: 240, height: 98 };
  it.each<[string, "card" | "pet", string, boolean, object]>([
    ["idle pet reports the avatar circle only", "pet", "idle", false, { shapes: [{ kind: "circle", cx: 60, cy: 60, r: 44 }], solid: false }],
    ["recording pet adds the bubble", "pet", "recording", false, { shapes: [{ kind: "circle", cx: 60, cy: 60, r: 44 }, { kind: "rect", x: 106, y: 6, w: 248, h: 106 }], solid: false }],
    ["card is solid", "card", "recording", false, { shapes: [], solid: true }],
    ["open menu is solid", "pet", "recording", true, { shapes: [], solid: true }],
  ])("%s", (_n, mode, phase, menu, expected) => expect(hitShapeReport(mode, phase, menu, avatar, bubble)).toEqual(expected));

  it("is solid when nothing has a size yet", () => {
    expect(hitShapeReport("pet", "recording", false, { left: 0, top: 0, width: 0, height: 0 }, null)).toEqual({ shapes: [], solid: true });
  });

  it("sends a report only when it changed, and again after a failed send", async () => {
    const send = vi.fn().mockRejectedValueOnce(new Error("gone")).mockResolvedValue(null);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const reporter = new HitShapeReporter(send);
    const a = hitShapeReport("pet", "idle", false, avatar, null);
    reporter.report(a);
    await Promise.resolve();
    await Promise.resolve();
    reporter.report(a);
    reporter.report({ ...a });
    reporter.report(hitShapeReport("card", "idle", false, null, null));
    expect(send).toHaveBeenCalledTimes(3);
    expect(warn).toHaveBeenCalledWith("[companion] hit shape report failed");
    warn.mockRestore();
  });
});

describe("timer and level bars", () => {
  const now = 1_000_000_000;
  it.each<[number | undefined, string]>([
    [undefined, "00:00"],
    [now - 67_000, "01:07"],
    [now - 6_000_000, "100:00"],
    [now + 5_000, "00:00"],
  ])("started %s", (startedAt, text) => expect(elapsedText(now, startedAt)).toBe(text));
  it.each([[1.7, 20], [0, 4], [0.5, 12], [-1, 4]])("band %s -> %s px", (band, px) => expect(levelBarHeight(band)).toBe(px));
});

describe("card message line", () => {
  it.each([
    ["Microphone lost. Reconnect it.", "Microphone lost."],
    ["Version 1.5 failed!  More text", "Version 1.5 failed!"],
    ["No stop at all", "No stop at all"],
    [`${"a".repeat(80)}.`, `${"a".repeat(71)}...`],
  ])("%s", (summary, expected) => expect(firstSentence(summary)).toBe(expected));
  it("falls back to the detail and to the fixed texts", () => {
    const s = buildCompanionSnapshot({ enabled: true, displayMode: "card", avatar: "dog", phase: "error", hotkey: "x", liveText: "", statusMessage: "", pasteStatus: "", language: "en" });
    expect(cardMessage({ ...s, summary: " " })).toEqual({ message: "Check the main window", action: "Check the main window" });
    expect(cardMessage({ ...s, summary: "", detail: "" })).toEqual({ message: "Parlune needs attention.", action: "Check the main window" });
  });
});

// An RGBA picture drawn by a predicate: true is an opaque pixel, false a clear one.
function picture(width: number, height: number, opaque: (x: number, y: number) => boolean): Uint8ClampedArray {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data[(y * width + x) * 4 + 3] = opaque(x, y) ? 255 : 0;
  return data;
}

describe("circle fit", () => {
  it.each<[number, number, [number, number]]>([
    [1000, 500, [96, 48]],
    [40, 30, [40, 30]],
    [300, 900, [32, 96]],
  ])("analysis copy of %sx%s", (w, h, [aw, ah]) => expect(analysisSize(w, h)).toEqual({ width: aw, height: ah }));

  it("fills the circle with an opaque photo", () => {
    expect(fitFromPixels(96, 64, picture(96, 64, () => true))).toEqual({ kind: "cover" });
  });

  it("fills with a photo whose few clear pixels are inside", () => {
    expect(fitFromPixels(40, 40, picture(40, 40, (x, y) => !(x > 18 && x < 22 && y > 18 && y < 22)))).toEqual({ kind: "cover" });
  });

  it("centres and scales a cut-out with a transparent border, at most 2.5 times", () => {
    // a disc of radius 10 centred at (30, 20) in an 80x40 picture: unclamped it would grow about 3.7 times
    const fit = fitFromPixels(80, 40, picture(80, 40, (x, y) => Math.hypot(x + 0.5 - 30, y + 0.5 - 20) <= 10));
    expect(fit.kind).toBe("fit");
    if (fit.kind !== "fit") return;
    expect(fit.scale).toBe(2.5);
    expect(fit.tx).toBeCloseTo((-fit.scale * (30 - 40) * 100) / 80, 5);
    expect(fit.ty).toBeCloseTo(0, 5);
  });

  it("scales a figure reaching the corners down to fit inside the circle", () => {
    // one clear corner pixel makes it a cut-out; the farthest pixel centre is 4.5 px out on both axes
    const big = fitFromPixels(10, 10, picture(10, 10, (x, y) => x > 0 || y > 0));
    expect(big).toEqual({ kind: "fit", tx: 0, ty: 0, scale: (0.97 * 10) / (2 * (Math.hypot(4.5, 4.5) + 0.5)) });
  });

  it("covers when nothing is visible or the data is short", () => {
    expect(fitFromPixels(10, 10, picture(10, 10, () => false))).toEqual({ kind: "cover" });
    expect(fitFromPixels(10, 10, new Uint8ClampedArray(8))).toEqual({ kind: "cover" });
  });
});
