// Spoken punctuation words become their marks. The English words apply to every language (a
// speaker of any language may say them); Chinese and Japanese add their own words. The words are
// replaced also in their ordinary sense: a rule-based cleanup cannot tell the two apart.
import { escapeRegExp, replaceWholeWords } from "./text_matching";

const englishWords: Array<[string, string]> = [
  ["new paragraph", "\n\n"],
  ["new line", "\n"],
  ["comma", ","],
  ["period", "."],
  ["full stop", "."],
  ["question mark", "?"],
  ["exclamation mark", "!"],
  ["colon", ":"],
  ["semicolon", ";"],
  ["dash", "-"],
];

const ownWords: Record<string, Array<[string, string]>> = {
  zh: [
    ["换行", "\n"],
    ["新段落", "\n\n"],
    ["逗号", "，"],
    ["句号", "。"],
    ["问号", "？"],
    ["感叹号", "！"],
    ["冒号", "："],
  ],
  ja: [
    ["改行", "\n"],
    ["句点", "。"],
    ["読点", "、"],
    ["疑問符", "？"],
  ],
};

export function replaceSpokenPunctuation(text: string, language: string): string {
  let out = text;
  for (const [spoken, mark] of englishWords)
    out = replaceWholeWords(out, new RegExp(escapeRegExp(spoken), "iu"), () => mark);
  for (const [spoken, mark] of ownWords[language] ?? []) out = out.split(spoken).join(mark);
  return out;
}
