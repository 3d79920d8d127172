// The display language codes and the short date form (day, short month, year in the language's
// date locale) used inside translated texts. Kept apart from the tables so they can use it.
export const displayLocales = ["en", "de", "fr", "es", "it", "nl", "pt", "zh", "ja", "ko"] as const;
export type DisplayLocale = (typeof displayLocales)[number];

export const dateLocales: Record<DisplayLocale, string> = {
  en: "en-GB",
  de: "de-DE",
  fr: "fr-FR",
  es: "es-ES",
  it: "it-IT",
  nl: "nl-NL",
  pt: "pt-PT",
  zh: "zh-CN",
  ja: "ja-JP",
  ko: "ko-KR",
};

// An unreadable date comes back unchanged.
export function formatShortDate(text: string, locale: DisplayLocale): string {
  const time = Date.parse(text);
  if (Number.isNaN(time)) return text;
  const format = new Intl.DateTimeFormat(dateLocales[locale] ?? "en-GB", { year: "numeric", month: "short", day: "numeric" });
  return format.format(new Date(time));
}
