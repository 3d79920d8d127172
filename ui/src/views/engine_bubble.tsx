// The small dialog next to the mode picker: a title, one paragraph and its buttons. Escape closes it.
import type { ComponentChildren } from "preact";

interface Props {
  title: string;
  body: string;
  onClose: () => void;
  children: ComponentChildren;
}

export function EngineBubble({ title, body, onClose, children }: Props) {
  return (
    <div class="engine-bubble" role="dialog" aria-label={title} onKeyDown={(e) => e.key === "Escape" && onClose()}>
      <strong>{title}</strong>
      <p>{body}</p>
      <div class="engine-bubble-actions">{children}</div>
    </div>
  );
}
