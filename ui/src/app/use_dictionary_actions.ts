// The root's four dictionary operations on the lists it keeps in its settings; every change is
// saved with the settings and reaches the next dictation.
import { useMemo } from "preact/hooks";
import { addSnippet, addTerm, removeSnippet, removeTerm } from "../dictionary/dictionary_lists";
import type { AppSettings } from "../settings/settings_store";

type SetSettings = (update: (s: AppSettings) => AppSettings) => void;

export function useDictionaryActions(setSettings: SetSettings) {
  return useMemo(
    () => ({
      onAddTerm: (typed: string) => setSettings((s) => ({ ...s, dictionary: addTerm(s.dictionary, typed, s.language) })),
      onRemoveTerm: (id: string) => setSettings((s) => ({ ...s, dictionary: removeTerm(s.dictionary, id) })),
      onAddSnippet: (trigger: string, replacement: string) =>
        setSettings((s) => ({ ...s, snippets: addSnippet(s.snippets, trigger, replacement, s.language) })),
      onRemoveSnippet: (id: string) => setSettings((s) => ({ ...s, snippets: removeSnippet(s.snippets, id) })),
    }),
    [setSettings],
  );
}
