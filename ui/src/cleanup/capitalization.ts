// Sentence starts, the English pronoun "I" and the user's dictionary terms get their capitals.
// Nothing of it applies to CJK, which has no letter case to fix.
import { isCjk } from "./speech_languages";
import { escapeRegExp, expandReplacement, isTermBoundary, replaceMatches, replaceWholeWords } from "./text_matching";

export function smartCapitalize(text: string, language: string, dictionary: readonly string[]): string {
  if (isCjk(language)) return text;
  let out = text.replace(/(^|[.!?]\s+|\n+)([a-z])/g, (_, lead: string, letter: string) => lead + letter.toUpperCase());
  if (language === "en")
    out = replaceWholeWords(out, /i(?:'m|'ll|'d|'ve)?/iu, (m) => m[0].charAt(0).toUpperCase() + m[0].slice(1));
  return restoreDictionaryTerms(out, dictionary);
}

// Each term as stored, wherever it stands in any case ("Kubectl" -> "kubectl", "iphone" -> "iPhone",
// "node.js" -> "Node.js").
export function restoreDictionaryTerms(text: string, dictionary: readonly string[]): string {
  let out = text;
  for (const raw of dictionary) {
    const term = raw.trim();
    if (term === "") continue;
    out = replaceMatches(
      out,
      new RegExp(escapeRegExp(term), "iu"),
      (m, t) => isTermBoundary(t, m.index, m.index + m[0].length),
      (m, t) => expandReplacement(term, m, t),
    );
  }
  return out;
}
