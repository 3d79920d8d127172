// A small detector for the speech language `auto`: the script first, then a few frequent words of
// each Latin-script language, then telltale letters. Good enough to pick the cleanup rules and the
// word-count unit; it is not a general language identifier.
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

const letters: Array<[RegExp, SpeechLanguage]> = [
  [/[äöüßÄÖÜ]/, "de"],
  [/[ñÑ¡¿]/, "es"],
  [/[çœæÇŒÆ]/, "fr"],
  [/[àèéìòùÀÈÉÌÒÙ]/, "it"],
];

export function detectSpeechLanguage(text: string, fallback: SpeechLanguage = "en"): SpeechLanguage {
  const trimmed = text.trim();
  if (trimmed === "") return fallback;
  for (const [pattern, language] of scripts) if (pattern.test(trimmed)) return language;
  const tokens = trimmed.toLowerCase().split(/[^a-z\u00C0-\u024F\u1E00-\u1EFF]+/);
  for (const [language, words] of wordSets) if (tokens.some((token) => words.has(token))) return language;
  for (const [pattern, language] of letters) if (pattern.test(trimmed)) return language;
  return fallback;
}

export function resolveSpeechLanguage(setting: SpeechLanguageSetting, text: string, fallback: SpeechLanguage = "en"): SpeechLanguage {
  return setting === "auto" ? detectSpeechLanguage(text, fallback) : setting;
}
