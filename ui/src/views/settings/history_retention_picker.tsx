// How long the local history keeps transcripts. The caller stores the choice and prunes at once.
import { useId } from "preact/hooks";
import type { AppSettings } from "../../settings/settings_store";
import type { Texts } from "../../texts/texts_en";

interface Props {
  value: AppSettings["historyRetention"];
  copy: Texts["historyRetention"];
  onChange(retention: AppSettings["historyRetention"]): void;
}

export function HistoryRetentionPicker({ value, copy, onChange }: Props) {
  const choices = [
    { id: "keep-100", label: copy.keep100, note: "" },
    { id: "30-days", label: copy.days30, note: copy.days30Note },
    { id: "off", label: copy.off, note: copy.offNote },
  ] as const;
  const id = useId();
  return (
    <div class="privacy-history">
      <h3 class="settings-subheading">{copy.title}</h3>
      <p class="advanced-description">{copy.description}</p>
      <div role="radiogroup" aria-label={copy.title}>
        {choices.map((choice) => (
          <label key={choice.id}>
            <input
              type="radio"
              name="history-retention"
              checked={value === choice.id}
              onChange={() => onChange(choice.id)}
              aria-labelledby={`${id}-${choice.id}`}
              aria-describedby={choice.note ? `${id}-${choice.id}-note` : undefined}
            />
            <strong id={`${id}-${choice.id}`}>{choice.label}</strong>
            {choice.note && (
              <span class="advanced-description" id={`${id}-${choice.id}-note`}>
                {choice.note}
              </span>
            )}
          </label>
        ))}
      </div>
    </div>
  );
}
