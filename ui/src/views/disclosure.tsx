// A folded block: the native details element, whose summary is announced as a button with its
// expanded state. A plain summary reaches some accessibility bridges with no role and an action that
// does nothing; as a button its press opens and closes the block.
import type { ComponentChildren, Ref } from "preact";
import { useState } from "preact/hooks";

interface Props {
  class: string;
  summary: ComponentChildren;
  children: ComponentChildren;
  detailsRef?: Ref<HTMLDetailsElement>;
}

export function Disclosure({ class: className, summary, children, detailsRef }: Props) {
  const [open, setOpen] = useState(false);
  return (
    <details class={className} ref={detailsRef} onToggle={(e) => setOpen((e.currentTarget as HTMLDetailsElement).open)}>
      <summary role="button" aria-expanded={open}>
        {summary}
      </summary>
      {children}
    </details>
  );
}
