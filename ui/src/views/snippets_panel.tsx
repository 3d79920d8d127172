// The snippet side: a trigger and its replacement, the feedback line, the example, and the list
// with a remove button per snippet. Triggers and replacements are rendered as text.
import { useState } from "preact/hooks";
import { canAddSnippet, snippetFeedback } from "../dictionary/dictionary_lists";
import type { Snippet } from "../dictionary/stored_entries";
import { PlusIcon, SnippetIcon, TrashIcon } from "./list_icons";

interface Props {
  snippets: Snippet[];
  onAdd: (trigger: string, replacement: string) => void;
  onRemove: (id: string) => void;
}

export function SnippetsPanel({ snippets, onAdd, onRemove }: Props) {
  const [trigger, setTrigger] = useState("");
  const [replacement, setReplacement] = useState("");
  const enabled = canAddSnippet(snippets, trigger, replacement);
  return (
    <section class="side-panel" aria-labelledby="snippets-title">
      <div class="panel-title">
        <SnippetIcon />
        <h2 id="snippets-title">Local Snippets</h2>
      </div>
      <form
        class="snippet-form"
        onSubmit={(e) => {
          e.preventDefault();
          if (!enabled) return;
          onAdd(trigger, replacement);
          setTrigger("");
          setReplacement("");
        }}
      >
        <input value={trigger} placeholder="my calendar link" aria-label="Snippet trigger" onInput={(e) => setTrigger(e.currentTarget.value)} />
        <input value={replacement} placeholder="https://..." aria-label="Snippet replacement" onInput={(e) => setReplacement(e.currentTarget.value)} />
        <button type="submit" class="text-button primary" disabled={!enabled}>
          <PlusIcon /> Add
        </button>
      </form>
      <p class="field-feedback" aria-live="polite">
        {snippetFeedback(snippets, trigger, replacement)}
      </p>
      <p class="field-example field-example--snippet">
        Example <code>my calendar link</code> expands to <code>https://cal.example.com/your-name/30min</code>
      </p>
      {snippets.length === 0 ? (
        <div class="empty-panel">No local snippets yet.</div>
      ) : (
        <ul class="snippet-list">
          {snippets.map((s) => (
            <li key={s.id}>
              <div class="snippet-head">
                <strong>{s.trigger}</strong>
                <button type="button" class="text-button" aria-label={`Remove snippet ${s.trigger}`} onClick={() => onRemove(s.id)}>
                  <TrashIcon /> Remove
                </button>
              </div>
              <p>{s.replacement}</p>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
