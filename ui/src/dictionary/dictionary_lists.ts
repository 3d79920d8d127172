// Adding and removing dictionary terms and snippets, and the view's checks before an add. Lists are
// newest first; an add that would duplicate an entry of the same language returns the list
// unchanged. The view's checks compare across all languages, so it refuses more than the add does.
import { newLocalId } from "../bridge/local_id";
import type { SpeechLanguage } from "../bridge/native_types";
import { resolveSpeechLanguage, type SpeechLanguageSetting } from "../cleanup/language_detection";
import type { DictionaryTerm, Snippet } from "./stored_entries";

export interface EntryClock {
  now(): number;
  newLocalId(prefix: string): string;
}

const realClock: EntryClock = { now: () => Date.now(), newLocalId };
const fold = (text: string) => text.trim().toLocaleLowerCase();

export function addTerm(
  terms: DictionaryTerm[],
  typed: string,
  setting: SpeechLanguageSetting,
  clock: EntryClock = realClock,
): DictionaryTerm[] {
  const value = typed.trim();
  if (value === "") return terms;
  const language: SpeechLanguage = resolveSpeechLanguage(setting, value);
  if (terms.some((t) => t.language === language && fold(t.value) === fold(value))) return terms;
  const term = { id: clock.newLocalId("term"), value, language, createdAt: new Date(clock.now()).toISOString() };
  return [term, ...terms];
}

export function addSnippet(
  snippets: Snippet[],
  triggerText: string,
  replacementText: string,
  setting: SpeechLanguageSetting,
  clock: EntryClock = realClock,
): Snippet[] {
  const trigger = triggerText.trim();
  const replacement = replacementText.trim();
  if (trigger === "" || replacement === "") return snippets;
  const language: SpeechLanguage = resolveSpeechLanguage(setting, `${trigger} ${replacement}`);
  if (snippets.some((s) => s.language === language && fold(s.trigger) === fold(trigger))) return snippets;
  const snippet = {
    id: clock.newLocalId("snippet"),
    trigger,
    replacement,
    language,
    createdAt: new Date(clock.now()).toISOString(),
  };
  return [snippet, ...snippets];
}

export const removeTerm = (terms: DictionaryTerm[], id: string) => terms.filter((t) => t.id !== id);
export const removeSnippet = (snippets: Snippet[], id: string) => snippets.filter((s) => s.id !== id);

export function termExists(terms: DictionaryTerm[], typed: string): boolean {
  const value = fold(typed);
  return value !== "" && terms.some((t) => fold(t.value) === value);
}

export function canAddTerm(terms: DictionaryTerm[], typed: string): boolean {
  return fold(typed) !== "" && !termExists(terms, typed);
}

export function termFeedback(terms: DictionaryTerm[], typed: string): string {
  return termExists(terms, typed) ? "Term already exists." : "";
}

export function triggerExists(snippets: Snippet[], trigger: string): boolean {
  const value = fold(trigger);
  return value !== "" && snippets.some((s) => fold(s.trigger) === value);
}

export function canAddSnippet(snippets: Snippet[], trigger: string, replacement: string): boolean {
  return fold(trigger) !== "" && replacement.trim() !== "" && !triggerExists(snippets, trigger);
}

export function snippetFeedback(snippets: Snippet[], trigger: string, replacement: string): string {
  if (triggerExists(snippets, trigger)) return "Snippet trigger already exists.";
  if ((trigger !== "" || replacement !== "") && !canAddSnippet(snippets, trigger, replacement))
    return "Enter both trigger and replacement.";
  return "";
}

// What every transcription receives, in list order and of every language.
export const termValues = (terms: DictionaryTerm[]) => terms.map((t) => t.value);
export const snippetPairs = (snippets: Snippet[]) => snippets.map(({ trigger, replacement }) => ({ trigger, replacement }));
