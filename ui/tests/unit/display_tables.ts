// Every display language's table, loaded as the page loads them, for tests that walk them all.
import { displayLocales, loadTextsFor, type DisplayLocale, type Texts } from "../../src/texts/display_languages";

export const displayLanguageTable = Object.fromEntries(
  await Promise.all(displayLocales.map(async (locale) => [locale, await loadTextsFor(locale)] as const)),
) as Record<DisplayLocale, Texts>;
