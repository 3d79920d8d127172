// Shortcut texts as the user reads them. Linux names the logo key "Super", as its desktops do; the
// primary modifier is Control everywhere but on macOS.
import { runningPlatform, type Platform } from "../bridge/running_platform";
import { modifierClass } from "./shortcut_text";

export type ShortcutPlatform = Platform;
export const browserPlatform = runningPlatform;

function resolvePlatform(platform: string | null | undefined): ShortcutPlatform {
  return platform === "macos" || platform === "windows" || platform === "linux" ? platform : browserPlatform();
}

const names: Record<ShortcutPlatform, Record<string, string>> = {
  windows: { primary: "Ctrl", command: "Win", control: "Ctrl", alt: "Alt", shift: "Shift" },
  linux: { primary: "Ctrl", command: "Super", control: "Ctrl", alt: "Alt", shift: "Shift" },
  macos: { primary: "⌘", command: "⌘", control: "⌃", alt: "⌥", shift: "⇧" },
};

function partName(part: string, platform: ShortcutPlatform): string {
  const cls = modifierClass(part);
  if (cls) return names[platform][cls] ?? part;
  const key = part.toLowerCase().replace(/[\s_-]/g, "");
  if (key === "space" || key === "spacebar") return "Space";
  if (key === "escape" || key === "esc") return "Esc";
  if (key === "return") return "Enter";
  if ([...part].length === 1) return part.toUpperCase();
  return part;
}

export function formatShortcut(shortcut: string, platform?: string | null): string {
  const p = resolvePlatform(platform);
  const parts = shortcut
    .split("+")
    .map((part) => part.trim())
    .filter(Boolean)
    .map((part) => partName(part, p))
    .filter(Boolean);
  const text = parts.join(p === "macos" ? "" : "+");
  return text === "" ? "Unset" : text;
}

// A shortcut where the stored text would show (a shortcut field, the registration status). Linux
// writes it as its desktops do; elsewhere the stored words stay.
export function shortcutAsWritten(shortcut: string, platform: string | null = runningPlatform()): string {
  return resolvePlatform(platform) === "linux" ? formatShortcut(shortcut, "linux") : shortcut;
}

// A shortcut inside a sentence (the failure banner, the wizard). Linux writes it as its desktops do;
// elsewhere the primary modifier reads "Cmd/Ctrl".
export function shortcutInSentence(shortcut: string, platform: string | null = runningPlatform()): string {
  return resolvePlatform(platform) === "linux" ? formatShortcut(shortcut, "linux") : shortcut.replaceAll("CommandOrControl", "Cmd/Ctrl");
}
