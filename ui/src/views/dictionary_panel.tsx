// The dictionary side: add a term (refused when any language already has it), the example, and the
// terms as buttons that remove themselves. Terms are rendered as text.
import { useState } from "preact/hooks";
import { canAddTerm, termFeedback } from "../dictionary/dictionary_lists";
import type { DictionaryTerm } from "../dictionary/stored_entries";
import { IconButton } from "./icon_button";
import { BookIcon, PlusIcon } from "./list_icons";

interface Props {
  terms: DictionaryTerm[];
  onAdd: (typed: string) => void;
  onRemove: (id: string) => void;
}

export function DictionaryPanel({ terms, onAdd, onRemove }: Props) {
  const [typed, setTyped] = useState("");
  const enabled = canAddTerm(terms, typed);
  const add = () => {
    if (!enabled) return;
    onAdd(typed);
    setTyped("");
  };
  return (
    <section class="side-panel" aria-labelledby="dictionary-title">
      <div class="panel-title">
        <BookIcon />
        <h2 id="dictionary-title">Local Dictionary</h2>
      </div>
      <form
        class="inline-form"
        onSubmit={(e) => {
          e.preventDefault();
          add();
        }}
      >
        <input
          value={typed}
          placeholder="Parlune, 王小明, kubectl..."
          aria-label="Dictionary term"
          onInput={(e) => setTyped(e.currentTarget.value)}
        />
        <IconButton label="Add term" tone="primary" disabled={!enabled} onClick={add}>
          <PlusIcon />
        </IconButton>
      </form>
      <p class="field-feedback" aria-live="polite">
        {termFeedback(terms, typed)}
      </p>
      <p class="field-example">
        Example <code>Parlune</code> keeps product names and technical words spelled correctly.
      </p>
      {terms.length === 0 ? (
        <div class="empty-panel">No local dictionary terms yet.</div>
      ) : (
        <ul class="token-list">
          {terms.map((t) => (
            <li key={t.id}>
              <button type="button" title="Remove term" aria-label={`Remove dictionary term ${t.value}`} onClick={() => onRemove(t.id)}>
                {t.value}
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
