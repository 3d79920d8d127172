// Snippet expansion: each trigger, as literal text and in any case, becomes its replacement where it
// stands as a whole term (the boundary rule of dictionary terms, so "café", "c++" and "e.g." work,
// and a trigger in a script written without blanks matches wherever it stands). Later snippets see
// what earlier ones produced.
import { escapeRegExp, expandReplacement, isTermBoundary, replaceMatches } from "./text_matching";

export interface SnippetRule {
  trigger: string;
  replacement: string;
}

export function applySnippets(text: string, snippets: readonly SnippetRule[]): string {
  let out = text;
  for (const snippet of snippets) {
    const trigger = snippet.trigger.trim();
    if (trigger === "") continue;
    out = replaceMatches(
      out,
      new RegExp(escapeRegExp(trigger), "iu"),
      (m, t) => isTermBoundary(t, m.index, m.index + m[0].length),
      (m, t) => expandReplacement(snippet.replacement, m, t),
    );
  }
  return out;
}
