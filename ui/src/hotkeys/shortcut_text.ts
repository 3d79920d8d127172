// Shortcut texts ("CommandOrControl+Shift+Space"): modifier classes, the validity rule and the
// conflict rule, and the normaliser of the stored hotkeys record.

export type ModifierClass = "primary" | "command" | "control" | "alt" | "shift";

const modifierNames: Record<ModifierClass, string[]> = {
  primary: ["commandorcontrol", "commandorctrl", "cmdorcontrol", "cmdorctrl", "primary", "mod"],
  command: ["command", "cmd", "meta", "super"],
  control: ["control", "ctrl", "ctl"],
  alt: ["alt", "option", "opt"],
  shift: ["shift"],
};

const squeeze = (part: string) => part.toLowerCase().replace(/[\s_-]/g, "");

export function modifierClass(part: string): ModifierClass | null {
  const name = squeeze(part);
  for (const [cls, names] of Object.entries(modifierNames) as Array<[ModifierClass, string[]]>)
    if (names.includes(name)) return cls;
  return null;
}

export function isValidShortcut(text: string): boolean {
  const parts = text.split("+").map((p) => p.trim()).filter(Boolean);
  const classes = parts.map(modifierClass);
  return classes.some((c) => c !== null && c !== "shift") && classes.some((c) => c === null);
}

function keyPart(part: string, squeezeKeys: boolean): string {
  let key = part.toLowerCase();
  if (squeezeKeys) key = key.replace(/[\s_-]/g, "");
  if (key === "spacebar") return "space";
  if (key === "esc") return "escape";
  if (key === "return") return "enter";
  if (/^key.$/.test(key)) return key.slice(3);
  return key;
}

function parseShortcut(text: string, squeezeKeys: boolean): { modifiers: Set<ModifierClass>; key: string } {
  const modifiers = new Set<ModifierClass>();
  const keys: string[] = [];
  for (const raw of text.split("+")) {
    const part = raw.trim();
    if (!part) continue;
    const cls = modifierClass(part);
    if (cls) modifiers.add(cls);
    else keys.push(keyPart(part, squeezeKeys));
  }
  return { modifiers, key: keys.join("+") };
}

function expansions(set: Set<ModifierClass>): Array<Set<ModifierClass>> {
  if (!set.has("primary")) return [set];
  return (["command", "control"] as const).map((replacement) => {
    const next = new Set(set);
    next.delete("primary");
    next.add(replacement);
    return next;
  });
}

const sameSet = (a: Set<ModifierClass>, b: Set<ModifierClass>) => a.size === b.size && [...a].every((m) => b.has(m));

function conflict(a: string, b: string, squeezeKeys: boolean): boolean {
  const pa = parseShortcut(a, squeezeKeys);
  const pb = parseShortcut(b, squeezeKeys);
  if (!pa.key || !pb.key || pa.key !== pb.key) return false;
  return expansions(pa.modifiers).some((x) => expansions(pb.modifiers).some((y) => sameSet(x, y)));
}

export function shortcutsConflict(a: string, b: string): boolean {
  return conflict(a, b, false);
}

export interface Hotkeys {
  dictation: string;
  pasteLast: string;
  activationMode: "toggle" | "hold";
}

export const defaultHotkeys: Hotkeys = {
  dictation: "CommandOrControl+Shift+Space",
  pasteLast: "CommandOrControl+Shift+V",
  activationMode: "toggle",
};

function field(value: unknown, fallback: string): string {
  if (typeof value !== "string") return fallback;
  const text = value.trim();
  if (text === "") return "";
  return isValidShortcut(text) ? text : fallback;
}

export function normalizeHotkeys(value: unknown): Hotkeys {
  const stored = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const dictation = field(stored.dictation, defaultHotkeys.dictation);
  const pasteFallback = conflict(defaultHotkeys.pasteLast, dictation, true) ? "" : defaultHotkeys.pasteLast;
  let pasteLast = field(stored.pasteLast, pasteFallback);
  if (conflict(pasteLast, dictation, true)) pasteLast = pasteFallback;
  const activationMode = stored.activationMode === "hold" ? "hold" : "toggle";
  return { dictation, pasteLast, activationMode };
}
