// A question asked in place, under the control that raised it, with Cancel and one confirm button.
export interface InlineConfirmProps {
  title: string;
  body: string;
  confirmLabel: string;
  onCancel: () => void;
  onConfirm: () => void;
}

export function InlineConfirm(p: InlineConfirmProps) {
  return (
    <div class="inline-confirm" role="alertdialog" aria-label={p.title}>
      <strong>{p.title}</strong>
      <p>{p.body}</p>
      <div class="inline-confirm-actions">
        <button type="button" onClick={p.onCancel}>
          Cancel
        </button>
        <button type="button" class="primary" onClick={p.onConfirm}>
          {p.confirmLabel}
        </button>
      </div>
    </div>
  );
}
