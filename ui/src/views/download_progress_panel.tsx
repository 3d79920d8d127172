// The bar and text of a running model download, with its cancel button. The remaining-time
// estimate measures from the first moment the download was seen running.
import { useRef } from "preact/hooks";
import { downloadEtaText, nextEtaReference, type DownloadProgress, type EtaReference } from "../models/download_progress";
import { formatMegabytes } from "../models/model_texts";

export interface DownloadProgressPanelProps {
  progress: DownloadProgress;
  cancelling: boolean;
  onCancel: () => void;
}

export function DownloadProgressPanel({ progress, cancelling, onCancel }: DownloadProgressPanelProps) {
  const reference = useRef<EtaReference | null>(null);
  const now = Date.now();
  reference.current = nextEtaReference(reference.current, progress, now);
  const known = progress.totalBytes > 0;
  const eta = downloadEtaText(progress, reference.current, now);
  let text = formatMegabytes(progress.receivedBytes);
  if (known) text += ` / ${formatMegabytes(progress.totalBytes)}`;
  if (eta) text += ` · ${eta}`;
  return (
    <div class="download-progress">
      {known ? <progress value={progress.receivedBytes} max={progress.totalBytes} /> : <progress />}
      <span>
        {text}
        {progress.source === "upstream" && <span class="download-source-tag"> via backup server</span>}
      </span>
      <button type="button" disabled={cancelling} onClick={onCancel}>
        {cancelling ? "Cancelling…" : "Cancel download"}
      </button>
    </div>
  );
}
