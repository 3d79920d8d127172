import { describe, expect, it } from "vitest";
import { judgeCapturedShortcut, shortcutFromKeyEvent, type KeyPress } from "../../../src/hotkeys/key_capture";
import { hotkeyFailureText } from "../../../src/hotkeys/registration_cycle";
import { browserPlatform, formatShortcut, shortcutAsWritten, shortcutInSentence } from "../../../src/hotkeys/shortcut_format";
import { hotkeyTestMessage } from "../../../src/onboarding/wizard_texts";
import { normalizeHotkeys } from "../../../src/hotkeys/shortcut_text";

describe("formatShortcut", () => {
  it.each([
    ["CommandOrControl+Shift+Space", "windows", "Ctrl+Shift+Space"],
    ["CommandOrControl+Alt+Shift+F5", "windows", "Ctrl+Alt+Shift+F5"],
    ["Super+K", "windows", "Win+K"],
    ["Super+K", "linux", "Super+K"],
    ["meta + k", "linux", "Super+K"],
    ["CommandOrControl+Shift+V", "linux", "Ctrl+Shift+V"],
    ["CmdOrCtrl+Option+esc", "macos", "⌘⌥Esc"],
    ["Control+Shift+Return", "macos", "⌃⇧Enter"],
    ["ctrl+spacebar", "linux", "Ctrl+Space"],
    ["Ctrl+ArrowUp", "linux", "Ctrl+ArrowUp"],
    ["", "windows", "Unset"],
    [" + ", "linux", "Unset"],
  ])("%j on %s shows %j", (shortcut, platform, shown) => expect(formatShortcut(shortcut, platform)).toBe(shown));

  it.each([
    [{ userAgentData: { platform: "Windows" } }, "windows"],
    [{ platform: "Linux x86_64" }, "linux"],
    [{ userAgent: "Mozilla/5.0 (X11; Ubuntu)" }, "linux"],
    [{ platform: "MacIntel" }, "macos"],
  ])("derives the platform from %j", (nav, platform) => expect(browserPlatform(nav)).toBe(platform));
});

// Linux writes a shortcut as its desktops do wherever one shows; elsewhere a field keeps the stored
// words and a sentence reads "Cmd/Ctrl".
describe("a shortcut in fields and sentences", () => {
  it.each([
    ["linux", "CommandOrControl+Shift+Space", "Ctrl+Shift+Space", "Ctrl+Shift+Space"],
    ["linux", "Super+Alt+d", "Super+Alt+D", "Super+Alt+D"],
    ["windows", "CommandOrControl+Shift+Space", "CommandOrControl+Shift+Space", "Cmd/Ctrl+Shift+Space"],
    ["macos", "CommandOrControl+Shift+V", "CommandOrControl+Shift+V", "Cmd/Ctrl+Shift+V"],
  ])("on %s, %j", (platform, stored, field, sentence) => {
    expect([shortcutAsWritten(stored, platform), shortcutInSentence(stored, platform)]).toEqual([field, sentence]);
  });

  it.each([
    ["linux", "Dictation hotkey Ctrl+Shift+Space could not be reserved. Taken."],
    ["windows", "Dictation hotkey Cmd/Ctrl+Shift+Space could not be reserved. Taken."],
  ])("the failure banner on %s", (platform, text) => {
    const failure = { role: "dictation" as const, shortcut: "CommandOrControl+Shift+Space", message: "Taken." };
    expect(hotkeyFailureText([failure], platform)).toBe(text);
  });

  it("the wizard's test line on Linux", () => {
    expect(hotkeyTestMessage("waiting", "CommandOrControl+Shift+Space", "toggle", "linux")?.text).toBe(
      "Press Ctrl+Shift+Space to start, then press again to stop.",
    );
  });
});

describe("normalizeHotkeys, stored values", () => {
  it.each([
    [{ dictation: "Shift+D" }, "CommandOrControl+Shift+Space", "CommandOrControl+Shift+V"],
    [{ dictation: "CommandOrControl+Shift+V" }, "CommandOrControl+Shift+V", ""],
    [{ dictation: "Alt+Space", pasteLast: "alt+space" }, "Alt+Space", "CommandOrControl+Shift+V"],
    [{ dictation: "Super+D", pasteLast: "Super+Shift+V" }, "Super+D", "Super+Shift+V"],
    ["broken", "CommandOrControl+Shift+Space", "CommandOrControl+Shift+V"],
  ])("%j", (stored, dictation, pasteLast) => expect(normalizeHotkeys(stored)).toMatchObject({ dictation, pasteLast }));
});

const press = (key: string, mods: Partial<KeyPress> = {}, code?: string): KeyPress => ({
  key,
  code,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("shortcutFromKeyEvent", () => {
  it.each([
    ["Ctrl+Shift+K", press("K", { ctrlKey: true, shiftKey: true }, "KeyK"), "linux", "CommandOrControl+Shift+K"],
    ["Ctrl alone", press("Control", { ctrlKey: true }, "ControlLeft"), "linux", ""],
    ["Super alone", press("Meta", { metaKey: true }, "MetaLeft"), "linux", ""],
    ["Ctrl+Alt+space", press(" ", { ctrlKey: true, altKey: true }, "Space"), "linux", "CommandOrControl+Alt+Space"],
    ["Ctrl+F5", press("F5", { ctrlKey: true }, "F5"), "linux", "CommandOrControl+F5"],
    ["Ctrl+Shift+1 records the digit, not '!'", press("!", { ctrlKey: true, shiftKey: true }, "Digit1"), "linux", "CommandOrControl+Shift+1"],
    ["Alt+Shift+2 records the digit, not '@'", press("@", { altKey: true, shiftKey: true }, "Digit2"), "windows", "Alt+Shift+2"],
    ["Super+K is Super on Linux", press("k", { metaKey: true }, "KeyK"), "linux", "Super+K"],
    ["Win+Shift+D is Super on Windows", press("D", { metaKey: true, shiftKey: true }, "KeyD"), "windows", "Super+Shift+D"],
    ["Command+K is the primary key on macOS", press("k", { metaKey: true }, "KeyK"), "macos", "CommandOrControl+K"],
    ["Ctrl+Super+K keeps both", press("k", { ctrlKey: true, metaKey: true }, "KeyK"), "linux", "CommandOrControl+Super+K"],
  ] as const)("%s", (_name, event, platform, shortcut) => expect(shortcutFromKeyEvent(event, platform)).toBe(shortcut));
});

describe("judgeCapturedShortcut", () => {
  const reserved = ["CommandOrControl+Shift+V"];
  it.each([
    ["", { kind: "wait" }],
    ["Shift+K", { kind: "error", message: "Use Command, Control, or Alt with another key." }],
    ["CommandOrControl+Shift+V", { kind: "error", message: "This shortcut is already assigned." }],
    ["Super+Shift+V", { kind: "error", message: "This shortcut is already assigned." }],
    ["CommandOrControl+Shift+K", { kind: "accept", shortcut: "CommandOrControl+Shift+K" }],
    ["Super+K", { kind: "accept", shortcut: "Super+K" }],
    ["Alt+Shift+2", { kind: "accept", shortcut: "Alt+Shift+2" }],
  ])("%j", (shortcut, verdict) => expect(judgeCapturedShortcut(shortcut, reserved)).toEqual(verdict));

  it("ignores blank reserved shortcuts", () => {
    expect(judgeCapturedShortcut("CommandOrControl+K", ["", " "]).kind).toBe("accept");
  });
});
