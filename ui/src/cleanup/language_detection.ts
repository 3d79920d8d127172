// A small detector for the speech language `auto`: the script first, then a few frequent words of
// each Latin-script language, then telltale letters. Good enough to pick the cleanup rules and the
// word-count unit; it is not a general language identifier.
//
// One borrowed word must not decide: an English sentence about a "résumé" or a "café" stays English.
// So each stage weighs its evidence against a few common English words, and a language wins only
// with more words speaking for it than for English (the most, when several do).
import type { SpeechLanguage } from "../bridge/native_types";

export type SpeechLanguageSetting = SpeechLanguage | "auto";

const scripts: Array<[RegExp, SpeechLanguage]> = [
  [/[\u3040-\u30FF]/, "ja"],
  [/[\uAC00-\uD7AF]/, "ko"],
  [/[\u3400-\u9FFF]/, "zh"],
  [/[ăĂđĐơƠưƯ\u1EA0-\u1EF9]/, "vi"],
];

const frequentWords: Array<[SpeechLanguage, string]> = [
  ["pt", "não você vocês são estão ação ações obrigado obrigada muito pela hoje isso preciso estou também nós"],
  ["es", "más está están muy también así qué sé esto vamos necesito mañana voy estoy tengo tiene puedo puede hacer nosotros ustedes"],
  ["it", "che più però perché così gli degli della delle nella anche molto questo questa già sono abbiamo siamo dobbiamo nostro vostro"],
  [
    "fr",
    "je pas avons une très déjà pourquoi avec dans cette être demain français cela faut alors toujours beaucoup aussi parce notre votre sais était étaient",
  ],
  ["de", "ich eine einen nicht ist sind und auch noch wir haben habe werden gewesen wurde dass gestern heute kann sehr"],
  ["nl", "een het niet dit ook maar zijn hebben heb kunnen nog ik alsjeblieft moeten omdat deze daarom"],
];
const wordSets = frequentWords.map(([language, words]) => [language, new Set(words.split(" "))] as const);

// Frequent English words that none of the languages above writes the same way ("i", "is", "was",
// "we" or "of" would be evidence for Italian, Dutch or German too).
const englishWords = new Set(
  "the and you your my that this with have for not but what they can yes think it to are be would there about from".split(" "),
);

const letters: Array<[RegExp, SpeechLanguage]> = [
  [/[äöüßÄÖÜ]/, "de"],
  [/[ñÑ¡¿]/, "es"],
  [/[çœæÇŒÆ]/, "fr"],
  [/[àèéìòùÀÈÉÌÒÙ]/, "it"],
];

// The language with the most markers, above `english`; the earlier one on a tie.
function strongest(counts: Array<readonly [SpeechLanguage, number]>, english: number): SpeechLanguage | null {
  let best: SpeechLanguage | null = null;
  let most = english;
  for (const [language, count] of counts) {
    if (count > most) {
      best = language;
      most = count;
    }
  }
  return best;
}

export function detectSpeechLanguage(text: string, fallback: SpeechLanguage = "en"): SpeechLanguage {
  const trimmed = text.trim();
  if (trimmed === "") return fallback;
  for (const [pattern, language] of scripts) if (pattern.test(trimmed)) return language;
  const tokens = trimmed.toLowerCase().split(/[^a-z\u00C0-\u024F\u1E00-\u1EFF]+/);
  const count = (test: (token: string) => boolean) => tokens.filter(test).length;
  const english = count((token) => englishWords.has(token));
  const byWords = wordSets.map(([language, words]) => [language, count((token) => words.has(token))] as const);
  // Letters are counted per blank-separated word, so that "¡" and "¿" count too.
  const pieces = trimmed.split(/\s+/);
  const byLetters = letters.map(([pattern, language]) => [language, pieces.filter((piece) => pattern.test(piece)).length] as const);
  return strongest(byWords, english) ?? strongest(byLetters, english) ?? fallback;
}

export function resolveSpeechLanguage(setting: SpeechLanguageSetting, text: string, fallback: SpeechLanguage = "en"): SpeechLanguage {
  return setting === "auto" ? detectSpeechLanguage(text, fallback) : setting;
}
