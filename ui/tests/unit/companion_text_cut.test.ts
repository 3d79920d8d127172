import { describe, expect, it } from "vitest";
import { buildCompanionSnapshot, type CompanionSnapshotInput } from "../../src/companion/companion_snapshot";
import { firstSentence } from "../../src/companion/overlay_layout";

const base: CompanionSnapshotInput = {
  enabled: true,
  displayMode: "card",
  avatar: "dog",
  phase: "complete",
  hotkey: "Ctrl+Shift+Space",
  liveText: "",
  statusMessage: "",
  pasteStatus: "",
  language: "en",
};

// The three shortened texts, each with its limit and the number of code points kept when longer.
const cuts: Array<{ name: string; limit: number; keep: number; shorten(text: string): string }> = [
  { name: "transcript preview", limit: 118, keep: 115, shorten: (liveText) => buildCompanionSnapshot({ ...base, liveText }).transcriptPreview },
  {
    name: "error detail",
    limit: 68,
    keep: 65,
    shorten: (statusMessage) => buildCompanionSnapshot({ ...base, phase: "error", statusMessage }).detail,
  },
  { name: "card message", limit: 74, keep: 71, shorten: firstSentence },
];

// Astral characters: an emoji, a CJK ideograph of plane 2 and a musical symbol.
const astral = ["😀", "𠀋", "𝄞"];
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
const codePoints = (text: string) => Array.from(text).length;

// A text of `length` code points, letters apart from one astral character at code point `at`.
function textWith(length: number, at: number, char: string): string {
  return Array.from({ length }, (_, i) => (i === at ? char : "abcdefghij"[i % 10])).join("");
}

describe.each(cuts)("$name is cut by code points", ({ limit, keep, shorten }) => {
  const around = Array.from({ length: limit - keep + 6 }, (_, i) => keep - 3 + i);

  it.each(around.flatMap((at) => astral.map((char) => [at, char] as const)))("astral character at %i (%s) in a long text", (at, char) => {
    const text = textWith(limit + 20, at, char);
    const shown = shorten(text);
    expect(shown).not.toMatch(loneSurrogate);
    expect(shown.endsWith("...")).toBe(true);
    expect(codePoints(shown)).toBe(keep + 3);
    expect(text.startsWith(shown.slice(0, -3))).toBe(true);
    expect(shown.includes(char)).toBe(at < keep);
  });

  it.each(astral)("a text of exactly the limit in code points is kept whole, with %s in it", (char) => {
    const text = textWith(limit, keep, char);
    expect(text.length).toBe(limit + 1);
    expect(shorten(text)).toBe(text);
  });

  it("a text of astral characters only is cut after whole characters", () => {
    const text = "😀".repeat(limit + 1);
    expect(shorten(text)).toBe(`${"😀".repeat(keep)}...`);
  });
});
