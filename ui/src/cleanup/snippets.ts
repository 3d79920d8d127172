// Snippet expansion: each trigger, as literal text, whole-word and in any case, becomes its
// replacement. Later snippets see what earlier ones produced.
import { escapeRegExp, expandReplacement, replaceWholeWords } from "./text_matching";

export interface SnippetRule {
  trigger: string;
  replacement: string;
}

export function applySnippets(text: string, snippets: readonly SnippetRule[]): string {
  let out = text;
  for (const snippet of snippets) {
    const trigger = snippet.trigger.trim();
    if (trigger === "") continue;
    out = replaceWholeWords(out, new RegExp(escapeRegExp(trigger), "iu"), (m, t) => expandReplacement(snippet.replacement, m, t));
  }
  return out;
}
