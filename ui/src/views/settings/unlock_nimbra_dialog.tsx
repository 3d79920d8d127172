// The question before Nimbra is unlocked: modal, Escape and "Keep it locked" change nothing.
import { useLayoutEffect, useRef } from "preact/hooks";
import type { Texts } from "../../texts/texts_en";
import { modalFocusTrap } from "../modal_focus_trap";

interface Props {
  copy: Texts["lock"];
  onKeep(): void;
  onUnlock(): void;
}

export function UnlockNimbraDialog({ copy, onKeep, onUnlock }: Props) {
  const dialog = useRef<HTMLDivElement>(null);
  const keep = useRef(onKeep);
  keep.current = onKeep;
  // Before the first paint, so the dialog is modal (and hears Escape) from the moment it shows.
  useLayoutEffect(() => (dialog.current ? modalFocusTrap(dialog.current, () => keep.current()) : undefined), []);
  return (
    <div class="consent-backdrop">
      <div ref={dialog} class="consent-dialog" role="dialog" aria-modal="true" aria-labelledby="unlock-nimbra-title">
        <h2 id="unlock-nimbra-title">{copy.unlockTitle}</h2>
        <p>{copy.unlockBody}</p>
        <div class="consent-actions">
          <button type="button" class="is-primary" onClick={onKeep}>
            {copy.keepLocked}
          </button>
          <button type="button" onClick={onUnlock}>
            {copy.unlock}
          </button>
        </div>
      </div>
    </div>
  );
}
