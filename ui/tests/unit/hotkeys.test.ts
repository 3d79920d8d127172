import { describe, expect, it } from "vitest";
import { normalizeHotkeys, shortcutsConflict } from "../../src/hotkeys/shortcut_text";

describe("shortcutsConflict", () => {
  it.each([
    ["CommandOrControl+Shift+V", "ctrl+shift+KeyV", true],
    ["CommandOrControl+Shift+V", "Super+Shift+V", true],
    ["CommandOrControl+Shift+V", "Ctrl+V", false],
    ["CommandOrControl+Shift+V", "Ctrl+Alt+Shift+V", false],
    ["", "Ctrl+V", false],
  ])("%s vs %s", (a, b, expected) => expect(shortcutsConflict(a, b)).toBe(expected));
});

describe("normalizeHotkeys", () => {
  it.each([
    [undefined, { dictation: "CommandOrControl+Shift+Space", pasteLast: "CommandOrControl+Shift+V", activationMode: "toggle" }],
    [{ dictation: "Shift+A", pasteLast: 5, activationMode: "hold" }, { dictation: "CommandOrControl+Shift+Space", pasteLast: "CommandOrControl+Shift+V", activationMode: "hold" }],
    [{ dictation: "Ctrl+Shift+V", pasteLast: "Alt+P" }, { dictation: "Ctrl+Shift+V", pasteLast: "Alt+P", activationMode: "toggle" }],
    [{ dictation: "Ctrl+Shift+V" }, { dictation: "Ctrl+Shift+V", pasteLast: "", activationMode: "toggle" }],
    [{ dictation: "  ", pasteLast: "" }, { dictation: "", pasteLast: "", activationMode: "toggle" }],
  ])("%j", (value, expected) => expect(normalizeHotkeys(value)).toEqual(expected));
});
