// The hardware recommendation with the calibration re-run and the way back to the wizard.
export interface RecommendCardProps {
  summary: string;
  measuring: boolean;
  error: string;
  busy: boolean;
  onRerun: () => void;
  onRefresh: () => void;
  onWizard: () => void;
}

export function RecommendCard(p: RecommendCardProps) {
  return (
    <div class="recommend-card">
      <strong>Recommended for your hardware</strong>
      <p class="recommend-card-summary">{p.summary}</p>
      <div class="recommend-card-actions">
        <button type="button" class={p.measuring ? "rerun-button is-measuring" : "rerun-button"} disabled={p.measuring || p.busy} onClick={p.onRerun}>
          {p.measuring ? "Measuring…" : "Re-run setup"}
        </button>
        <button type="button" disabled={p.busy} onClick={p.onRefresh}>
          Refresh status
        </button>
        <button type="button" class="link-button" disabled={p.busy} onClick={p.onWizard}>
          Run setup wizard instead →
        </button>
      </div>
      {p.error && (
        <p class="rerun-error" role="alert">
          {p.error}
        </p>
      )}
    </div>
  );
}
