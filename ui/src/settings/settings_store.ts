// The interface's one settings record in local storage ("parlune-settings-v4"), with migration from
// the three older keys and a sanitiser that keeps every value within its allowed set. Keys outside
// the record are dropped, so nothing else (in particular no credential) is ever written back, and
// warnings name only the kind of failure, never stored text.
import { isSpeechLanguage, type SpeechLanguage } from "../bridge/native_types";
import { readStoredSnippets, readStoredTerms, type DictionaryTerm, type Snippet } from "../dictionary/stored_entries";
import { defaultHotkeys, normalizeHotkeys, type Hotkeys } from "../hotkeys/shortcut_text";
import { displayLocales, type DisplayLocale } from "../texts/display_languages";

export const settingsKey = "parlune-settings-v4";
export const legacySettingsKeys = ["parlune-settings-v3", "parlune-settings-v2", "parlune-settings"] as const;

export const sessionModes = ["dictation", "email", "message", "raw", "prompt"] as const;
export const tiers = ["fast", "medium", "slow"] as const;
export const appearanceModes = ["dark", "glass-light"] as const;
export const companionAvatars = [
  "mimo", "dog", "cat", "iris", "marcus", "toto", "byte", "orbit", "luma", "ink", "pico", "nova", "sage", "custom",
] as const;
export const companionMotions = ["quiet", "natural", "lively", "off"] as const;
export const soundThemeIds = ["none", "drum-warm-conga", "water-soft-droplet", "bubble-air-pop", "electro-neon-switch"] as const;
export const historyRetentions = ["keep-100", "30-days", "off"] as const;

export interface CustomCompanionAvatar {
  dataUrl: string;
  name: string;
  updatedAt: string;
}

export interface AppSettings {
  language: "auto" | SpeechLanguage;
  displayLocale: DisplayLocale;
  selectedMode: (typeof sessionModes)[number];
  transcriptionMode: "local" | "nimbra";
  selectedTier: (typeof tiers)[number];
  appearanceMode: (typeof appearanceModes)[number];
  onboardingCompleted: boolean;
  companionEnabled: boolean;
  companionDisplayMode: "card" | "pet";
  companionAvatar: (typeof companionAvatars)[number];
  companionMotion: (typeof companionMotions)[number];
  customCompanionAvatar: CustomCompanionAvatar | null;
  companionPosition: { x: number; y: number } | null;
  startSound: (typeof soundThemeIds)[number];
  hotkeys: Hotkeys;
  localProcessing: { autoPolish: boolean; spokenPunctuation: boolean; fillerWords: boolean; smartCapitalization: boolean };
  dictionary: DictionaryTerm[];
  snippets: Snippet[];
  anonymousUsageStatsEnabled: boolean;
  analyticsFirstOpenSent: boolean;
  analyticsPermissionPromptedSent: boolean;
  analyticsPermissionResolvedSent: boolean;
  nimbraLocked: boolean;
  nimbraLockedAt: string | null;
  nimbraConsentAccepted: boolean;
  launchAtLoginPending: boolean;
  launchAtLoginAskLater: boolean;
  microphoneName: string | null;
  historyRetention: (typeof historyRetentions)[number];
}

export function defaultSettings(): AppSettings {
  return {
    language: "auto",
    displayLocale: "en",
    selectedMode: "message",
    transcriptionMode: "local",
    selectedTier: "medium",
    appearanceMode: "glass-light",
    onboardingCompleted: false,
    companionEnabled: true,
    companionDisplayMode: "card",
    companionAvatar: "dog",
    companionMotion: "natural",
    customCompanionAvatar: null,
    companionPosition: null,
    startSound: "electro-neon-switch",
    hotkeys: { ...defaultHotkeys },
    localProcessing: { autoPolish: true, spokenPunctuation: true, fillerWords: true, smartCapitalization: true },
    dictionary: [],
    snippets: [],
    anonymousUsageStatsEnabled: false,
    analyticsFirstOpenSent: false,
    analyticsPermissionPromptedSent: false,
    analyticsPermissionResolvedSent: false,
    nimbraLocked: false,
    nimbraLockedAt: null,
    nimbraConsentAccepted: false,
    launchAtLoginPending: false,
    launchAtLoginAskLater: false,
    microphoneName: null,
    historyRetention: "keep-100",
  };
}

export const maxAvatarBytes = 1_500_000;
export const maxAvatarDataUrlLength = Math.ceil(maxAvatarBytes * 1.4) + 64;
const dataUrlForm = /^data:image\/(png|jpeg|webp|gif);base64,[A-Za-z0-9+/=]+$/i;

function oneOf<T extends string>(allowed: readonly T[], value: unknown, fallback: T): T {
  return typeof value === "string" && (allowed as readonly string[]).includes(value) ? (value as T) : fallback;
}

const isBool = (value: unknown): value is boolean => typeof value === "boolean";
const filled = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

export function sanitizeCustomAvatar(value: unknown): CustomCompanionAvatar | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.dataUrl !== "string") return null;
  const dataUrl = v.dataUrl.trim();
  if (dataUrl.length > maxAvatarDataUrlLength || !dataUrlForm.test(dataUrl)) return null;
  return {
    dataUrl,
    name: filled(v.name) ? v.name : "Custom avatar",
    updatedAt: filled(v.updatedAt) ? v.updatedAt : "1970-01-01T00:00:00.000Z",
  };
}

function sanitizePosition(value: unknown): { x: number; y: number } | null {
  if (!value || typeof value !== "object") return null;
  const { x, y } = value as Record<string, unknown>;
  const ok = (n: unknown): n is number => typeof n === "number" && Number.isFinite(n) && Math.abs(n) <= 20_000;
  return ok(x) && ok(y) ? { x: Math.round(x), y: Math.round(y) } : null;
}

function sanitizeTier(stored: Record<string, unknown>, fromLegacy: boolean): AppSettings["selectedTier"] {
  if ((tiers as readonly unknown[]).includes(stored.selectedTier)) return stored.selectedTier as AppSettings["selectedTier"];
  if (!fromLegacy) return "medium";
  if (stored.quirenProfile === "fast") return "fast";
  if (stored.quirenProfile === "quality") return "slow";
  return "medium";
}

function sanitizeNimbra(stored: Record<string, unknown>) {
  const mode = oneOf(["local", "nimbra"] as const, stored.transcriptionMode, "local");
  const locked = isBool(stored.nimbraLocked) ? stored.nimbraLocked : false;
  const consent = isBool(stored.nimbraConsentAccepted) ? stored.nimbraConsentAccepted : mode === "nimbra";
  const transcriptionMode: AppSettings["transcriptionMode"] = locked || (mode === "nimbra" && !consent) ? "local" : mode;
  const at = stored.nimbraLockedAt;
  const nimbraLockedAt = locked && typeof at === "string" && !Number.isNaN(Date.parse(at)) ? at : null;
  return { transcriptionMode, nimbraLocked: locked, nimbraLockedAt, nimbraConsentAccepted: consent };
}

function sanitizeAvatar(stored: unknown, custom: CustomCompanionAvatar | null): AppSettings["companionAvatar"] {
  const renamed = stored === "bikini" ? "iris" : stored === "muscle" ? "marcus" : stored;
  const avatar = oneOf(companionAvatars, renamed, "dog");
  return avatar === "custom" && !custom ? "dog" : avatar;
}

function sanitizeProcessing(value: unknown): AppSettings["localProcessing"] {
  const v = value && typeof value === "object" ? (value as Record<string, unknown>) : {};
  const flag = (key: string) => (isBool(v[key]) ? (v[key] as boolean) : true);
  return {
    autoPolish: flag("autoPolish"),
    spokenPunctuation: flag("spokenPunctuation"),
    fillerWords: flag("fillerWords"),
    smartCapitalization: flag("smartCapitalization"),
  };
}

export function sanitizeSettings(value: unknown, fromLegacyKey: boolean): AppSettings {
  const defaults = defaultSettings();
  if (!value || typeof value !== "object" || Array.isArray(value)) return defaults;
  const s = value as Record<string, unknown>;
  const bool = (key: keyof AppSettings) => (isBool(s[key]) ? (s[key] as boolean) : (defaults[key] as boolean));
  const storedLanguage = isSpeechLanguage(s.language) ? s.language : null;
  const entryLanguage: SpeechLanguage = storedLanguage ?? "en";
  const custom = sanitizeCustomAvatar(s.customCompanionAvatar);
  return {
    language: fromLegacyKey ? "auto" : s.language === "auto" || storedLanguage ? (s.language as AppSettings["language"]) : "auto",
    displayLocale: oneOf(displayLocales, s.displayLocale, defaults.displayLocale),
    selectedMode: oneOf(sessionModes, s.selectedMode, defaults.selectedMode),
    ...pickNimbra(sanitizeNimbra(s)),
    selectedTier: sanitizeTier(s, fromLegacyKey),
    appearanceMode: oneOf(appearanceModes, s.appearanceMode, defaults.appearanceMode),
    onboardingCompleted: bool("onboardingCompleted"),
    companionEnabled: bool("companionEnabled"),
    companionDisplayMode: oneOf(["card", "pet"] as const, s.companionDisplayMode, defaults.companionDisplayMode),
    companionAvatar: sanitizeAvatar(s.companionAvatar, custom),
    companionMotion: oneOf(companionMotions, s.companionMotion, defaults.companionMotion),
    customCompanionAvatar: custom,
    companionPosition: sanitizePosition(s.companionPosition),
    startSound: oneOf(soundThemeIds, s.startSound, defaults.startSound),
    hotkeys: normalizeHotkeys(s.hotkeys),
    localProcessing: sanitizeProcessing(s.localProcessing),
    dictionary: readStoredTerms(s.dictionary, entryLanguage),
    snippets: readStoredSnippets(s.snippets, entryLanguage),
    anonymousUsageStatsEnabled: bool("anonymousUsageStatsEnabled"),
    analyticsFirstOpenSent: bool("analyticsFirstOpenSent"),
    analyticsPermissionPromptedSent: bool("analyticsPermissionPromptedSent"),
    analyticsPermissionResolvedSent: bool("analyticsPermissionResolvedSent"),
    ...pickNimbraRest(sanitizeNimbra(s)),
    launchAtLoginPending: bool("launchAtLoginPending"),
    launchAtLoginAskLater: bool("launchAtLoginAskLater"),
    microphoneName: filled(s.microphoneName) ? s.microphoneName : null,
    historyRetention: oneOf(historyRetentions, s.historyRetention, defaults.historyRetention),
  };
}

// The record's key order puts transcriptionMode early and the lock fields late.
function pickNimbra(n: ReturnType<typeof sanitizeNimbra>) {
  return { transcriptionMode: n.transcriptionMode };
}
function pickNimbraRest(n: ReturnType<typeof sanitizeNimbra>) {
  return { nimbraLocked: n.nimbraLocked, nimbraLockedAt: n.nimbraLockedAt, nimbraConsentAccepted: n.nimbraConsentAccepted };
}

function storage(): Storage | undefined {
  return globalThis.localStorage ?? undefined;
}

// Only the failure's kind: a parse error's message can quote the stored text.
function failureKind(error: unknown): string {
  return error instanceof Error ? error.name : typeof error;
}

export function loadSettings(): AppSettings {
  try {
    const store = storage();
    if (!store) return defaultSettings();
    const current = store.getItem(settingsKey);
    if (current !== null) return sanitizeSettings(JSON.parse(current), false);
    for (const key of legacySettingsKeys) {
      const text = store.getItem(key);
      if (text !== null) return sanitizeSettings(JSON.parse(text), true);
    }
    return defaultSettings();
  } catch (error) {
    console.warn("settingsStore: load failed, using defaults", failureKind(error));
    return defaultSettings();
  }
}

export function saveSettings(settings: AppSettings): void {
  try {
    const store = storage();
    if (!store) return;
    store.setItem(settingsKey, JSON.stringify(sanitizeSettings(settings, false)));
    for (const key of legacySettingsKeys) store.removeItem(key);
  } catch (error) {
    console.warn("settingsStore: save failed", failureKind(error));
  }
}

export interface PruneArgs {
  maxAgeDays: number | null;
  maxCount: number;
}

export function retentionPolicy(retention: AppSettings["historyRetention"]): PruneArgs | null {
  if (retention === "keep-100") return { maxAgeDays: null, maxCount: 100 };
  if (retention === "30-days") return { maxAgeDays: 30, maxCount: 100 };
  return null;
}

const avatarTypes = ["image/png", "image/jpeg", "image/webp", "image/gif"];

// What the web view's local storage holds per origin: 5 MiB counted in characters (UTF-16 code
// units) of keys and values together, measured in WebKitGTK. A write beyond it fails, and the save
// only logs that, so an image that cannot be kept is refused before anything is written.
export const localStorageQuota = 5 * 1024 * 1024;
export const avatarTooLargeForStorage = "This image is too large to keep with your settings. Choose a smaller image.";

// True when the record, saved, stays within the quota beside everything else the page keeps there.
export function settingsFitStorage(settings: AppSettings, store: Storage | undefined = storage()): boolean {
  if (!store) return true;
  const replaced = new Set<string>([settingsKey, ...legacySettingsKeys]);
  let used = settingsKey.length + JSON.stringify(sanitizeSettings(settings, false)).length;
  for (let i = 0; i < store.length; i++) {
    const key = store.key(i);
    if (key !== null && !replaced.has(key)) used += key.length + (store.getItem(key)?.length ?? 0);
  }
  return used <= localStorageQuota;
}

function readAsDataUrl(file: Blob): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

export async function loadCustomAvatar(
  file: { size: number; type: string; name: string } & Blob,
  read: (file: Blob) => Promise<unknown> = readAsDataUrl,
): Promise<CustomCompanionAvatar> {
  if (file.size > maxAvatarBytes) throw new Error("Choose an image under 1.5 MB.");
  if (!avatarTypes.includes(file.type)) throw new Error("Choose a PNG, JPG, WebP, or GIF image.");
  let dataUrl: unknown;
  try {
    dataUrl = await read(file);
  } catch {
    throw new Error("Unable to read avatar image.");
  }
  if (typeof dataUrl !== "string") throw new Error("Unable to read avatar image.");
  const record = sanitizeCustomAvatar({ dataUrl, name: file.name, updatedAt: new Date().toISOString() });
  if (!record) throw new Error("Choose a PNG, JPG, WebP, or GIF image under 1.5 MB.");
  if (!settingsFitStorage({ ...loadSettings(), customCompanionAvatar: record, companionAvatar: "custom" })) {
    throw new Error(avatarTooLargeForStorage);
  }
  return record;
}

// The keys the main window's root owns; every other key belongs to a feature module that writes it
// by load, change, save, so the root copies those from storage right before each of its saves.
const rootOwned: Array<keyof AppSettings> = [
  "language", "displayLocale", "transcriptionMode", "selectedTier", "appearanceMode", "onboardingCompleted",
  "companionEnabled", "companionDisplayMode", "companionAvatar", "companionMotion", "customCompanionAvatar",
  "companionPosition", "startSound", "hotkeys", "localProcessing", "dictionary", "snippets",
  "anonymousUsageStatsEnabled", "microphoneName", "historyRetention",
];

export function saveRootSettings(current: AppSettings): void {
  const stored = loadSettings() as unknown as Record<string, unknown>;
  const merged = { ...stored } as Record<string, unknown>;
  for (const key of rootOwned) merged[key] = current[key];
  merged.selectedMode = "message";
  saveSettings(merged as unknown as AppSettings);
}
