// Reading the stored dictionary terms and snippets, including the older forms (plain texts, entries
// without ids or dates). Duplicates by language and lower-cased value or trigger are dropped, the
// first in stored order staying.
import { isSpeechLanguage, type SpeechLanguage } from "../bridge/native_types";

export interface DictionaryTerm {
  id: string;
  value: string;
  language: SpeechLanguage;
  createdAt: string;
}

export interface Snippet {
  id: string;
  trigger: string;
  replacement: string;
  language: SpeechLanguage;
  createdAt: string;
}

const epoch = "1970-01-01T00:00:00.000Z";

const nonBlank = (value: unknown): value is string => typeof value === "string" && value.trim() !== "";

function unique<T extends { language: string }>(entries: T[], key: (e: T) => string): T[] {
  const seen = new Set<string>();
  return entries.filter((e) => {
    const k = `${e.language}\u0000${key(e).trim().toLocaleLowerCase()}`;
    if (seen.has(k)) return false;
    seen.add(k);
    return true;
  });
}

export function readStoredTerms(value: unknown, fallback: SpeechLanguage): DictionaryTerm[] {
  if (!Array.isArray(value)) return [];
  const out: DictionaryTerm[] = [];
  value.forEach((entry, i) => {
    if (nonBlank(entry)) {
      out.push({ id: `legacy-term-${i}`, value: entry.trim(), language: fallback, createdAt: epoch });
    } else if (entry && typeof entry === "object" && nonBlank((entry as Record<string, unknown>).value)) {
      const e = entry as Record<string, unknown>;
      out.push({
        id: nonBlank(e.id) ? e.id : `legacy-term-${i}`,
        value: (e.value as string).trim(),
        language: isSpeechLanguage(e.language) ? e.language : fallback,
        createdAt: nonBlank(e.createdAt) ? e.createdAt : epoch,
      });
    }
  });
  return unique(out, (t) => t.value);
}

export function readStoredSnippets(value: unknown, fallback: SpeechLanguage): Snippet[] {
  if (!Array.isArray(value)) return [];
  const out: Snippet[] = [];
  value.forEach((entry, i) => {
    if (!entry || typeof entry !== "object") return;
    const e = entry as Record<string, unknown>;
    if (!nonBlank(e.trigger) || !nonBlank(e.replacement)) return;
    out.push({
      id: nonBlank(e.id) ? e.id : `legacy-snippet-${i}`,
      trigger: e.trigger.trim(),
      replacement: e.replacement.trim(),
      language: isSpeechLanguage(e.language) ? e.language : fallback,
      createdAt: nonBlank(e.createdAt) ? e.createdAt : epoch,
    });
  });
  return unique(out, (s) => s.trigger);
}
