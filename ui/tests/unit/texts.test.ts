import { describe, expect, it } from "vitest";
import { displayLocales, formatShortDate, isDisplayLocale, loadTextsFor, textsFor } from "../../src/texts/display_languages";
import { en } from "../../src/texts/texts_en";
import { displayLanguageTable } from "./display_tables";

type Shape = string | Shape[] | { [key: string]: Shape };

// The kind of every value at every path: text, list of texts, list of records (with their
// fields), or a function with its argument count.
function shape(value: unknown): Shape {
  if (typeof value === "string") return "text";
  if (typeof value === "function") return `function/${value.length}`;
  if (Array.isArray(value)) {
    if (value.every((v) => typeof v === "string")) return "texts";
    return value.map(shape);
  }
  if (value && typeof value === "object")
    return Object.fromEntries(Object.entries(value as Record<string, unknown>).map(([k, v]) => [k, shape(v)]));
  return typeof value;
}

describe("display language table", () => {
  it.each(displayLocales.filter((l) => l !== "en"))("%s has the English key paths and kinds", (locale) => {
    expect(shape(displayLanguageTable[locale])).toEqual(shape(en));
  });

  it.each(displayLocales)("%s has no empty text", (locale) => {
    const texts: string[] = [];
    const walk = (v: unknown) => {
      if (typeof v === "string") texts.push(v);
      else if (v && typeof v === "object") Object.values(v as object).forEach(walk);
    };
    walk(displayLanguageTable[locale]);
    expect(texts.filter((t) => t.trim() === "")).toEqual([]);
  });

  it.each(displayLocales)("%s keeps the path placeholders of the storage rows", (locale) => {
    const details = displayLanguageTable[locale].privacy.storage.map((row) => row.detail.match(/\{\w+\}/)?.[0]);
    expect(details).toEqual(["{historyDb}", "{modelsRoot}", "{workDir}", "{cacheDir}", "{webViewDir}"]);
  });

  it.each(["en-US", "", "xx", undefined, 5])("textsFor(%s) is English", async (code) => {
    expect(textsFor(code)).toBe(en);
    expect(await loadTextsFor(code)).toBe(en);
  });

  it.each(displayLocales.filter((l) => l !== "en"))("%s, once loaded, is what textsFor answers", async (locale) => {
    const table = await loadTextsFor(locale);
    expect(table).not.toBe(en);
    expect(textsFor(locale)).toBe(table);
    expect(await loadTextsFor(locale)).toBe(table);
  });

  it("knows exactly the ten codes", () => {
    expect(displayLocales.filter(isDisplayLocale)).toHaveLength(10);
    expect(isDisplayLocale("vi")).toBe(false);
  });
});

describe("English texts other views rely on", () => {
  it.each([
    [en.microphone.systemDefault("USB Mic"), "System default (USB Mic)"],
    [en.microphone.systemDefault(null), "System default"],
    [en.microphone.notConnected("USB Mic"), "USB Mic (not connected)"],
    [en.microphone.fallback("USB Mic", null), "USB Mic is not connected, so Parlune used the system default microphone."],
    [en.microphone.fallback("USB Mic", "Webcam"), "USB Mic is not connected, so Parlune used Webcam."],
    [
      en.microphone.disconnected("USB Mic"),
      "The microphone USB Mic was disconnected during recording. Reconnect it, or choose another one in Settings › Engine, and try again.",
    ],
    [en.speechLanguageTitle("Deutsch"), "Speech language: Deutsch"],
    [en.lock.lockedSince("2026-03-03T12:00:00.000Z"), "Locked since 3 Mar 2026"],
    [en.settingsSections.appearance, "General"],
    [en.views.dictionary, "Dictionary & Snippets"],
    [en.tray.recordingNimbra, "Recording · Nimbra · uploads when you stop"],
  ])("%s", (actual, expected) => expect(actual).toBe(expected));

  it("chooses between two sentences in Chinese and Japanese", () => {
    for (const locale of ["zh", "ja"] as const) {
      const t = displayLanguageTable[locale].microphone;
      expect(t.fallback("USB Mic", null)).not.toContain("null");
      expect(t.fallback("USB Mic", "Webcam")).toContain("Webcam");
    }
  });
});

describe("formatShortDate", () => {
  it("returns a text that is not a date unchanged", () => expect(formatShortDate("not a date", "de")).toBe("not a date"));
  it("uses the language's date locale", () => {
    expect(formatShortDate("2026-03-03T12:00:00.000Z", "en")).toBe("3 Mar 2026");
    expect(formatShortDate("2026-03-03T12:00:00.000Z", "de")).toMatch(/3\. März 2026/);
  });
});
