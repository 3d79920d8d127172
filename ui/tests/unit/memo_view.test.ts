import { describe, expect, it } from "vitest";
import { sameProps } from "../../src/views/memo_view";

const onFix = () => {};
const failures: string[] = [];

describe("memoized shell parts", () => {
  it.each([
    ["the same values", { message: "Saved.", onFix }, { message: "Saved.", onFix }, true],
    ["the same array", { failures }, { failures }, true],
    ["no props at all", {}, {}, true],
    ["a changed text", { message: "Saved." }, { message: "" }, false],
    ["a new function", { onFix }, { onFix: () => {} }, false],
    ["an equal but new array", { failures }, { failures: [] }, false],
    ["a prop that went away", { message: "Saved.", onRetry: onFix }, { message: "Saved." }, false],
    ["a prop that came", { message: "Saved." }, { message: "Saved.", onRetry: onFix }, false],
    ["a prop that became undefined", { message: "Saved.", onRetry: onFix }, { message: "Saved.", onRetry: undefined }, false],
    ["NaN kept", { energy: NaN }, { energy: NaN }, true],
  ])("redraws only for changed props: %s", (_, before, after, same) => {
    expect(sameProps(before, after)).toBe(same);
  });
});
