// What a press or release of a registered shortcut asks for. The controller's flags are read at the
// moment of the event, never captured at registration.
import type { ShortcutEvent } from "../bridge/shell_api";
import { shortcutsConflict, type Hotkeys } from "./shortcut_text";

export type HotkeyActionName = "start-dictation" | "stop-dictation" | "cancel-pending-start" | "paste-last" | "none";

export function hotkeyAction(
  event: Pick<ShortcutEvent, "shortcut" | "state">,
  hotkeys: Hotkeys,
  isRecording: boolean,
  isStartPending = false,
): HotkeyActionName {
  if (shortcutsConflict(event.shortcut, hotkeys.dictation)) return dictationAction(event.state, hotkeys.activationMode, isRecording, isStartPending);
  if (shortcutsConflict(event.shortcut, hotkeys.pasteLast) && event.state === "Pressed") return "paste-last";
  return "none";
}

function dictationAction(state: string, mode: Hotkeys["activationMode"], recording: boolean, pending: boolean): HotkeyActionName {
  if (mode === "hold") {
    if (state === "Pressed" && !recording) return "start-dictation";
    if (state === "Released" && recording) return "stop-dictation";
    if (state === "Released" && pending) return "cancel-pending-start";
    return "none";
  }
  if (state !== "Pressed") return "none";
  return recording ? "stop-dictation" : "start-dictation";
}

export interface DictationActions {
  isRecording: boolean;
  startPending: boolean;
  beginDictation(): unknown;
  finishDictation(): unknown;
  requestCancelStart(): void;
  withdrawCancelRequest(): void;
  pasteLastTranscript(): unknown;
}

// The main window's handler: one event, the current hotkeys, the current controller.
export function runHotkeyEvent(event: Pick<ShortcutEvent, "shortcut" | "state">, hotkeys: Hotkeys, c: DictationActions): HotkeyActionName {
  const action = hotkeyAction(event, hotkeys, c.isRecording, c.startPending);
  if (action === "start-dictation") {
    if (c.startPending) c.withdrawCancelRequest();
    void c.beginDictation();
  } else if (action === "stop-dictation") void c.finishDictation();
  else if (action === "cancel-pending-start") c.requestCancelStart();
  else if (action === "paste-last") void c.pasteLastTranscript();
  return action;
}
