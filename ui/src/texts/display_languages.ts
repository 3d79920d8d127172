// The ten display languages, the text table lookup with English fallback, and the short date form
// used inside translated texts. The display language is a setting of its own, never detected.
import type { Texts } from "./texts_en";
import { de } from "./texts_de";
import { en } from "./texts_en";
import { es } from "./texts_es";
import { fr } from "./texts_fr";
import { it } from "./texts_it";
import { ja } from "./texts_ja";
import { ko } from "./texts_ko";
import { nl } from "./texts_nl";
import { pt } from "./texts_pt";
import { zh } from "./texts_zh";
import { displayLocales, type DisplayLocale } from "./short_date";

export { dateLocales, displayLocales, formatShortDate, type DisplayLocale } from "./short_date";

export const displayLanguageNames: Record<DisplayLocale, string> = {
  en: "English",
  de: "Deutsch",
  fr: "Français",
  es: "Español",
  it: "Italiano",
  nl: "Nederlands",
  pt: "Português",
  zh: "中文",
  ja: "日本語",
  ko: "한국어",
};

export const speechLanguageNames: Record<string, string> = { ...displayLanguageNames, vi: "Tiếng Việt" };

export const displayLanguageTable: Record<DisplayLocale, Texts> = { en, de, fr, es, it, nl, pt, zh, ja, ko };

export function isDisplayLocale(value: unknown): value is DisplayLocale {
  return typeof value === "string" && (displayLocales as readonly string[]).includes(value);
}

export function textsFor(locale: unknown): Texts {
  return isDisplayLocale(locale) ? displayLanguageTable[locale] : en;
}

export type { Texts };
