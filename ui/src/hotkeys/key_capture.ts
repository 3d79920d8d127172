// Turning a key press into a shortcut text, and judging a recorded shortcut. The key is the
// physical key where the layout would hide it: Shift with a digit names the digit, not the symbol
// the layout puts on it, since a grab on the symbol would never fire. The logo key is recorded as
// "Super" except on macOS, where it is Command and so the primary modifier.
import { browserPlatform, type ShortcutPlatform } from "./shortcut_format";
import { shortcutsConflict } from "./shortcut_text";

export interface KeyPress {
  key: string;
  code?: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const modifierKeys = new Set(["Meta", "Control", "Alt", "Shift", "OS", "Super", "Hyper", "AltGraph"]);

function keyName(press: KeyPress): string {
  const digit = /^Digit([0-9])$/.exec(press.code ?? "");
  if (digit) return digit[1] ?? "";
  if (press.key === " " || press.key === "Spacebar") return "Space";
  if ([...press.key].length === 1) return press.key.toUpperCase();
  return press.key;
}

export function shortcutFromKeyEvent(press: KeyPress, platform: ShortcutPlatform = browserPlatform()): string {
  if (modifierKeys.has(press.key)) return "";
  const key = keyName(press);
  if (key === "") return "";
  const logoIsPrimary = platform === "macos";
  const parts: string[] = [];
  if (press.ctrlKey || (press.metaKey && logoIsPrimary)) parts.push("CommandOrControl");
  if (press.metaKey && !logoIsPrimary) parts.push("Super");
  if (press.altKey) parts.push("Alt");
  if (press.shiftKey) parts.push("Shift");
  parts.push(key);
  return parts.join("+");
}

export type CaptureVerdict = { kind: "wait" } | { kind: "error"; message: string } | { kind: "accept"; shortcut: string };

// What the recorder does with a shortcut captured from one press.
export function judgeCapturedShortcut(shortcut: string, reserved: string[]): CaptureVerdict {
  if (shortcut === "") return { kind: "wait" };
  const parts = shortcut.split("+");
  if (!parts.some((p) => p === "CommandOrControl" || p === "Alt" || p === "Super"))
    return { kind: "error", message: "Use Command, Control, or Alt with another key." };
  const taken = reserved.some((r) => r.trim() !== "" && (shortcutsConflict(shortcut, r) || shortcutsConflict(r, shortcut)));
  if (taken) return { kind: "error", message: "This shortcut is already assigned." };
  return { kind: "accept", shortcut };
}
