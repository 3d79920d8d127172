// A button that shows only an icon; its label is both the tooltip and the accessible name.
import type { ComponentChildren } from "preact";

interface Props {
  label: string;
  tone?: "neutral" | "primary" | "danger";
  disabled?: boolean;
  onClick: () => void;
  children: ComponentChildren;
}

export function IconButton({ label, tone = "neutral", disabled, onClick, children }: Props) {
  return (
    <button
      type="button"
      class={`icon-button icon-button--${tone}`}
      title={label}
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
    >
      {children}
    </button>
  );
}
