// A labelled switch: a checkbox announced as a switch, named by its visible label.
import type { ComponentChildren } from "preact";

interface Props {
  label: string;
  checked: boolean;
  disabled?: boolean;
  description?: ComponentChildren;
  onChange(checked: boolean): void;
}

export function ToggleRow({ label, checked, disabled = false, description, onChange }: Props) {
  return (
    <label class="toggle-row">
      <span>
        <strong>{label}</strong>
        {description && <span class="advanced-description">{description}</span>}
      </span>
      <input
        type="checkbox"
        role="switch"
        checked={checked}
        disabled={disabled}
        onChange={(e) => onChange((e.currentTarget as HTMLInputElement).checked)}
      />
    </label>
  );
}
