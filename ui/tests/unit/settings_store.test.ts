import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  defaultSettings,
  loadCustomAvatar,
  loadSettings,
  maxAvatarDataUrlLength,
  retentionPolicy,
  sanitizeSettings,
  saveRootSettings,
  saveSettings,
  settingsKey,
} from "../../src/settings/settings_store";
import { MemoryStorage } from "./memory_storage";

let store: MemoryStorage;
beforeEach(() => {
  store = new MemoryStorage();
  vi.stubGlobal("localStorage", store);
});
afterEach(() => vi.unstubAllGlobals());

const png = (length: number) => "data:image/png;base64," + "A".repeat(length - "data:image/png;base64,".length);

describe("sanitizeSettings", () => {
  const cases: Array<{ name: string; stored: Record<string, unknown>; legacy?: boolean; expect: Record<string, unknown> }> = [
    { name: "locked Nimbra loads as local, keeps a valid date", stored: { transcriptionMode: "nimbra", nimbraLocked: true, nimbraLockedAt: "2026-03-03T10:00:00.000Z", nimbraConsentAccepted: true }, expect: { transcriptionMode: "local", nimbraLocked: true, nimbraLockedAt: "2026-03-03T10:00:00.000Z" } },
    { name: "locked with an invalid date drops the date", stored: { transcriptionMode: "nimbra", nimbraLocked: true, nimbraLockedAt: "yesterday" }, expect: { transcriptionMode: "local", nimbraLockedAt: null } },
    { name: "unlocked drops the lock date", stored: { nimbraLocked: false, nimbraLockedAt: "2026-03-03T10:00:00.000Z" }, expect: { nimbraLockedAt: null } },
    { name: "Nimbra without a consent key keeps Nimbra with consent", stored: { transcriptionMode: "nimbra" }, expect: { transcriptionMode: "nimbra", nimbraConsentAccepted: true } },
    { name: "Nimbra with consent false loads as local", stored: { transcriptionMode: "nimbra", nimbraConsentAccepted: false }, expect: { transcriptionMode: "local", nimbraConsentAccepted: false } },
    { name: "legacy record: language auto, quality profile is slow", stored: { language: "de", quirenProfile: "quality", dictionary: ["Grüße"] }, legacy: true, expect: { language: "auto", selectedTier: "slow" } },
    { name: "legacy fast profile", stored: { quirenProfile: "fast" }, legacy: true, expect: { selectedTier: "fast" } },
    { name: "profile outside a legacy key is ignored", stored: { quirenProfile: "fast" }, expect: { selectedTier: "medium" } },
    { name: "bikini avatar becomes iris", stored: { companionAvatar: "bikini" }, expect: { companionAvatar: "iris" } },
    { name: "muscle avatar becomes marcus", stored: { companionAvatar: "muscle" }, expect: { companionAvatar: "marcus" } },
    { name: "custom avatar with a too long data URL falls back", stored: { companionAvatar: "custom", customCompanionAvatar: { dataUrl: png(maxAvatarDataUrlLength + 1) } }, expect: { companionAvatar: "dog", customCompanionAvatar: null } },
    { name: "custom avatar at the length limit is kept", stored: { companionAvatar: "custom", customCompanionAvatar: { dataUrl: png(maxAvatarDataUrlLength), name: " me ", updatedAt: "" } }, expect: { companionAvatar: "custom" } },
    { name: "position is rounded", stored: { companionPosition: { x: 120.6, y: -20000 } }, expect: { companionPosition: { x: 121, y: -20000 } } },
    { name: "position beyond the range is dropped", stored: { companionPosition: { x: 20001, y: 0 } }, expect: { companionPosition: null } },
    { name: "blank microphone name is none", stored: { microphoneName: "   " }, expect: { microphoneName: null } },
    { name: "microphone name keeps its blanks", stored: { microphoneName: " USB Mic " }, expect: { microphoneName: " USB Mic " } },
    { name: "unknown enumerated values fall back", stored: { displayLocale: "en-US", appearanceMode: "neon", historyRetention: "forever", startSound: "soft" }, expect: { displayLocale: "en", appearanceMode: "glass-light", historyRetention: "keep-100", startSound: "electro-neon-switch" } },
    { name: "speech language vi is kept", stored: { language: "vi" }, expect: { language: "vi" } },
    { name: "speech language xx falls back to auto", stored: { language: "xx" }, expect: { language: "auto" } },
    { name: "wrongly typed bools fall back", stored: { companionEnabled: "no", onboardingCompleted: 1 }, expect: { companionEnabled: true, onboardingCompleted: false } },
    { name: "local processing keeps given switches", stored: { localProcessing: { fillerWords: false, autoPolish: "x" } }, expect: { localProcessing: { autoPolish: true, spokenPunctuation: true, fillerWords: false, smartCapitalization: true } } },
  ];
  it.each(cases)("$name", ({ stored, legacy, expect: expected }) => {
    expect(sanitizeSettings(stored, legacy ?? false)).toMatchObject(expected);
  });

  it("gives the defaults for a value that is not an object", () => {
    for (const value of [null, 3, "text", [1, 2]]) expect(sanitizeSettings(value, false)).toEqual(defaultSettings());
  });

  it("drops keys outside the record, such as a stored token", () => {
    const out = sanitizeSettings({ authToken: "secret", nimbraApiKey: "k", language: "en" }, false) as unknown as Record<string, unknown>;
    expect(out).not.toHaveProperty("authToken");
    expect(out).not.toHaveProperty("nimbraApiKey");
    expect(Object.keys(out)).toEqual(Object.keys(defaultSettings()));
  });

  it("keeps the custom avatar's untrimmed name and defaults a blank date", () => {
    const out = sanitizeSettings({ customCompanionAvatar: { dataUrl: ` ${png(40)} `, name: " me ", updatedAt: " " } }, false);
    expect(out.customCompanionAvatar).toEqual({ dataUrl: png(40), name: " me ", updatedAt: "1970-01-01T00:00:00.000Z" });
  });

  it("gives legacy string dictionary entries the stored speech language", () => {
    const out = sanitizeSettings({ language: "de", dictionary: ["Grüße", "grüße", " ", 5] }, true);
    expect(out.dictionary).toEqual([{ id: "legacy-term-0", value: "Grüße", language: "de", createdAt: "1970-01-01T00:00:00.000Z" }]);
  });
});

describe("loadSettings and saveSettings", () => {
  it("returns the defaults and warns without quoting stored text when v4 is not JSON", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    store.setItem(settingsKey, "{secret-token-abc");
    store.setItem("parlune-settings-v3", JSON.stringify({ appearanceMode: "dark" }));
    expect(loadSettings()).toEqual(defaultSettings());
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]?.[0]).toBe("settingsStore: load failed, using defaults");
    expect(JSON.stringify(warn.mock.calls)).not.toContain("secret-token-abc");
  });

  it("migrates the first legacy key found and deletes the legacy keys on save", () => {
    store.setItem("parlune-settings-v2", JSON.stringify({ appearanceMode: "glass-light" }));
    store.setItem("parlune-settings-v3", JSON.stringify({ appearanceMode: "dark", language: "fr" }));
    const loaded = loadSettings();
    expect(loaded.appearanceMode).toBe("dark");
    expect(loaded.language).toBe("auto");
    expect(store.getItem(settingsKey)).toBeNull();
    saveSettings(loaded);
    expect(JSON.parse(store.getItem(settingsKey) as string).appearanceMode).toBe("dark");
    expect(store.getItem("parlune-settings-v3")).toBeNull();
    expect(store.getItem("parlune-settings-v2")).toBeNull();
  });

  it("writes the keys in the record's order", () => {
    saveSettings(defaultSettings());
    expect(Object.keys(JSON.parse(store.getItem(settingsKey) as string))).toEqual(Object.keys(defaultSettings()));
  });

  it("keeps flags written by feature modules when the root saves", () => {
    const root = defaultSettings();
    saveSettings({ ...defaultSettings(), analyticsFirstOpenSent: true, nimbraConsentAccepted: true });
    saveRootSettings({ ...root, appearanceMode: "dark", selectedMode: "email" });
    const stored = JSON.parse(store.getItem(settingsKey) as string);
    expect(stored).toMatchObject({ analyticsFirstOpenSent: true, nimbraConsentAccepted: true, appearanceMode: "dark", selectedMode: "message" });
  });
});

describe("retentionPolicy", () => {
  it.each([
    ["keep-100", { maxAgeDays: null, maxCount: 100 }],
    ["30-days", { maxAgeDays: 30, maxCount: 100 }],
    ["off", null],
  ] as const)("%s", (value, expected) => expect(retentionPolicy(value)).toEqual(expected));
});

describe("loadCustomAvatar", () => {
  const file = (size: number, type: string) => ({ size, type, name: "me.png" }) as unknown as File;
  const reader = (result: unknown) => () => Promise.resolve(result);
  it("refuses a file over 1.5 MB", async () => {
    await expect(loadCustomAvatar(file(1_500_001, "image/png"), reader(png(100)))).rejects.toThrow("Choose an image under 1.5 MB.");
  });
  it("refuses another type", async () => {
    await expect(loadCustomAvatar(file(10, "image/svg+xml"), reader(png(100)))).rejects.toThrow("Choose a PNG, JPG, WebP, or GIF image.");
  });
  it("reports a failed read", async () => {
    await expect(loadCustomAvatar(file(10, "image/png"), () => Promise.reject(new Error("io")))).rejects.toThrow("Unable to read avatar image.");
  });
  it("accepts a 1,500,000-byte PNG whose data URL fits", async () => {
    const record = await loadCustomAvatar(file(1_500_000, "image/png"), reader(png(2_000_000)));
    expect(record.name).toBe("me.png");
  });
  // Fills the storage to its quota with several megabytes of text: slow on a busy machine.
  it("refuses an image that would not fit beside the rest of the stored settings, writing nothing", { timeout: 30_000 }, async () => {
    const words = Array.from({ length: 8000 }, (_, i) => `term-${i}-${"x".repeat(300)}`);
    store.setItem(settingsKey, JSON.stringify({ ...defaultSettings(), dictionary: words }));
    store.setItem("parlune-history-cache", "y".repeat(400_000));
    const before = store.getItem(settingsKey);
    await expect(loadCustomAvatar(file(1_500_000, "image/png"), reader(png(2_000_000)))).rejects.toThrow(
      "This image is too large to keep with your settings. Choose a smaller image.",
    );
    expect(store.getItem(settingsKey)).toBe(before);
    expect(await loadCustomAvatar(file(10_000, "image/png"), reader(png(13_000)))).toBeTruthy();
  });
  it("refuses a data URL of the wrong form", async () => {
    await expect(loadCustomAvatar(file(10, "image/png"), reader("data:text/html;base64,AAAA"))).rejects.toThrow(
      "Choose a PNG, JPG, WebP, or GIF image under 1.5 MB.",
    );
  });
});
