import { describe, expect, it } from "vitest";
import { radioKeyTarget, radioTabIndex } from "../../src/views/radio_group_keys";

describe("the option a key moves to", () => {
  it.each([
    ["ArrowRight", 0, 2, 1],
    ["ArrowDown", 0, 2, 1],
    ["ArrowRight from the last wraps to the first", 1, 2, 0],
    ["ArrowLeft", 1, 2, 0],
    ["ArrowUp from the first wraps to the last", 0, 3, 2],
    ["Home", 2, 3, 0],
    ["End", 0, 3, 2],
    ["Tab leaves the group", 0, 2, null],
    ["Enter", 0, 2, null],
    ["ArrowRight in an empty group", 0, 0, null],
  ] as const)("%s", (key, index, count, expected) => {
    expect(radioKeyTarget(key.split(" ")[0], index, count)).toBe(expected);
  });
});

describe("the group's one Tab stop", () => {
  it.each([
    ["the checked option", true, 1, true, 0],
    ["an unchecked option beside a checked one", false, 0, true, -1],
    ["the first option when none is checked", false, 0, false, 0],
    ["a later option when none is checked", false, 1, false, -1],
  ] as const)("%s", (_, checked, index, anyChecked, expected) => {
    expect(radioTabIndex(checked, index, anyChecked)).toBe(expected);
  });
});
