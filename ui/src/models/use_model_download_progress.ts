// Follows the download events of one model. Subscriptions that resolve after the model changed or
// the view went away are released at once, and their late events are dropped.
import { useEffect, useState } from "preact/hooks";
import { listenEvent, type Unsubscribe } from "../bridge/native_bridge";
import { downloadEvents, idleProgress, reduceDownloadEvent, type DownloadProgress } from "./download_progress";

export function useModelDownloadProgress(modelId: string): DownloadProgress {
  const [progress, setProgress] = useState<DownloadProgress>(idleProgress);
  useEffect(() => {
    setProgress(idleProgress);
    if (!modelId) return;
    let live = true;
    const drops: Unsubscribe[] = [];
    for (const event of Object.values(downloadEvents)) {
      listenEvent(event, (message) => live && setProgress((s) => reduceDownloadEvent(s, modelId, event, message)))
        .then((drop) => (live ? drops.push(drop) : drop()))
        .catch(() => {});
    }
    return () => {
      live = false;
      drops.forEach((drop) => drop());
    };
  }, [modelId]);
  return progress;
}
