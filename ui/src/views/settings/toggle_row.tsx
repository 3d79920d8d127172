// A labelled switch: a checkbox announced as a switch, named by its visible label and described by
// the line below it.
import type { ComponentChildren } from "preact";
import { useId } from "preact/hooks";

interface Props {
  label: string;
  checked: boolean;
  disabled?: boolean;
  description?: ComponentChildren;
  onChange(checked: boolean): void;
}

export function ToggleRow({ label, checked, disabled = false, description, onChange }: Props) {
  const id = useId();
  return (
    <label class="toggle-row">
      <span>
        <strong id={`${id}-label`}>{label}</strong>
        {description && (
          <span class="advanced-description" id={`${id}-line`}>
            {description}
          </span>
        )}
      </span>
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        disabled={disabled}
        aria-labelledby={`${id}-label`}
        aria-describedby={description ? `${id}-line` : undefined}
        onChange={(e) => onChange((e.currentTarget as HTMLInputElement).checked)}
      />
    </label>
  );
}
