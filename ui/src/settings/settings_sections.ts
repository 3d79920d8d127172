// The settings view's sections in the order of its navigation. The shell may ask for one (a banner
// asks for the shortcuts, the lock note for privacy); anything it asks that is not a section opens
// the first one.
export const settingsSections = ["engine", "appearance", "hotkeys", "companion", "privacy"] as const;
export type SettingsSection = (typeof settingsSections)[number];

export function isSettingsSection(value: unknown): value is SettingsSection {
  return typeof value === "string" && (settingsSections as readonly string[]).includes(value);
}

export function openingSection(requested: unknown): SettingsSection {
  return isSettingsSection(requested) ? requested : "engine";
}
