import { describe, expect, it } from "vitest";
import { hotkeyAction, runHotkeyEvent } from "../../../src/hotkeys/hotkey_action";
import { defaultHotkeys, type Hotkeys } from "../../../src/hotkeys/shortcut_text";

const toggle: Hotkeys = { ...defaultHotkeys, activationMode: "toggle" };
const hold: Hotkeys = { ...defaultHotkeys, activationMode: "hold" };
const dictation = "ctrl+shift+space";
const paste = "Control+Shift+KeyV";

describe("hotkeyAction", () => {
  it.each([
    // shortcut, state, mode, recording, pending, action
    [dictation, "Pressed", hold, false, false, "start-dictation"],
    [dictation, "Pressed", hold, false, true, "start-dictation"],
    [dictation, "Pressed", hold, true, false, "none"],
    [dictation, "Released", hold, true, false, "stop-dictation"],
    [dictation, "Released", hold, true, true, "stop-dictation"],
    [dictation, "Released", hold, false, true, "cancel-pending-start"],
    [dictation, "Released", hold, false, false, "none"],
    [dictation, "Pressed", toggle, true, false, "stop-dictation"],
    [dictation, "Pressed", toggle, false, false, "start-dictation"],
    [dictation, "Released", toggle, true, false, "none"],
    [dictation, "Released", toggle, false, true, "none"],
    [paste, "Pressed", toggle, false, false, "paste-last"],
    [paste, "Pressed", hold, true, false, "paste-last"],
    [paste, "Released", toggle, false, false, "none"],
    ["Ctrl+Alt+F9", "Pressed", toggle, false, false, "none"],
  ] as const)("%s %s (%o) recording %s pending %s", (shortcut, state, hotkeys, recording, pending, action) =>
    expect(hotkeyAction({ shortcut, state }, hotkeys, recording, pending)).toBe(action),
  );

  it("lets the dictation shortcut win when both settings match", () => {
    const same: Hotkeys = { dictation: "Alt+D", pasteLast: "Alt+D", activationMode: "toggle" };
    expect(hotkeyAction({ shortcut: "Alt+D", state: "Pressed" }, same, false)).toBe("start-dictation");
  });
});

describe("the main window's handler", () => {
  function controller(isRecording: boolean, startPending: boolean) {
    const calls: string[] = [];
    return {
      calls,
      c: {
        isRecording,
        startPending,
        beginDictation: () => calls.push("begin"),
        finishDictation: () => calls.push("finish"),
        requestCancelStart: () => void calls.push("cancel"),
        withdrawCancelRequest: () => void calls.push("withdraw"),
        pasteLastTranscript: () => calls.push("paste"),
      },
    };
  }

  it.each([
    ["a hold press while a start is pending withdraws the cancel first", "Pressed", hold, false, true, ["withdraw", "begin"]],
    ["a hold press", "Pressed", hold, false, false, ["begin"]],
    ["a hold release while pending cancels", "Released", hold, false, true, ["cancel"]],
    ["a hold release while the microphone opens stops", "Released", hold, true, false, ["finish"]],
    ["a toggle press while recording stops", "Pressed", toggle, true, false, ["finish"]],
  ] as const)("%s", (_name, state, hotkeys, recording, pending, calls) => {
    const t = controller(recording, pending);
    runHotkeyEvent({ shortcut: dictation, state }, hotkeys, t.c);
    expect(t.calls).toEqual(calls);
  });

  it("pastes the last transcript", () => {
    const t = controller(false, false);
    runHotkeyEvent({ shortcut: paste, state: "Pressed" }, toggle, t.c);
    expect(t.calls).toEqual(["paste"]);
  });
});
