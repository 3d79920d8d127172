// The ten display languages, the text table lookup with English fallback, and the short date form
// used inside translated texts. The display language is a setting of its own, never detected.
// English is part of the main script; every other table is a module of its own, loaded when that
// language is first asked for, so a start parses only the table it shows.
import { en, type Texts } from "./texts_en";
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

type OtherLocale = Exclude<DisplayLocale, "en">;

const tableLoaders: Record<OtherLocale, () => Promise<Texts>> = {
  de: () => import("./texts_de").then((m) => m.de),
  fr: () => import("./texts_fr").then((m) => m.fr),
  es: () => import("./texts_es").then((m) => m.es),
  it: () => import("./texts_it").then((m) => m.it),
  nl: () => import("./texts_nl").then((m) => m.nl),
  pt: () => import("./texts_pt").then((m) => m.pt),
  zh: () => import("./texts_zh").then((m) => m.zh),
  ja: () => import("./texts_ja").then((m) => m.ja),
  ko: () => import("./texts_ko").then((m) => m.ko),
};

const loadedTables: Partial<Record<DisplayLocale, Texts>> = { en };

export function isDisplayLocale(value: unknown): value is DisplayLocale {
  return typeof value === "string" && (displayLocales as readonly string[]).includes(value);
}

// The table of a known language once it is loaded; English for anything else.
export function loadedTextsFor(locale: unknown): Texts | undefined {
  return isDisplayLocale(locale) ? loadedTables[locale] : en;
}

// Resolves to what `textsFor` will answer for `locale` from then on. A table that fails to load
// (it ships inside the program, so only a broken build fails) falls back to English.
export async function loadTextsFor(locale: unknown): Promise<Texts> {
  const loaded = loadedTextsFor(locale);
  if (loaded) return loaded;
  const code = locale as OtherLocale;
  const table = await tableLoaders[code]().catch(() => en);
  loadedTables[code] = table;
  return table;
}

// Synchronous lookup for the renderers: a language not loaded yet reads as English, so callers
// that show texts load them first (`loadTextsFor`, `useDisplayTexts`).
export function textsFor(locale: unknown): Texts {
  return loadedTextsFor(locale) ?? en;
}

export type { Texts };
