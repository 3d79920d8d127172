// The local dictionary and snippets, side by side. The lists belong to the root; the inputs and
// their feedback live only while the view is shown.
import type { DictionaryTerm, Snippet } from "../dictionary/stored_entries";
import "../styles/lists.css";
import { DictionaryPanel } from "./dictionary_panel";
import { SnippetsPanel } from "./snippets_panel";

interface Props {
  terms: DictionaryTerm[];
  snippets: Snippet[];
  onAddTerm: (typed: string) => void;
  onRemoveTerm: (id: string) => void;
  onAddSnippet: (trigger: string, replacement: string) => void;
  onRemoveSnippet: (id: string) => void;
}

export function DictionaryView(p: Props) {
  return (
    <div class="dictionary-grid">
      <DictionaryPanel terms={p.terms} onAdd={p.onAddTerm} onRemove={p.onRemoveTerm} />
      <SnippetsPanel snippets={p.snippets} onAdd={p.onAddSnippet} onRemove={p.onRemoveSnippet} />
    </div>
  );
}
