// Follows the download events of one model, spaced as the download views need them. Subscriptions
// that resolve after the model changed or the view went away are released at once, and their late
// events are dropped.
import { useEffect, useState } from "preact/hooks";
import type { Unsubscribe } from "../bridge/native_bridge";
import { listenDownloadEvents } from "./download_event_spacing";
import { idleProgress, reduceDownloadEvent, type DownloadProgress } from "./download_progress";

export function useModelDownloadProgress(modelId: string): DownloadProgress {
  const [progress, setProgress] = useState<DownloadProgress>(idleProgress);
  useEffect(() => {
    setProgress(idleProgress);
    if (!modelId) return;
    let live = true;
    let drop: Unsubscribe = () => {};
    listenDownloadEvents((event, message) => live && setProgress((s) => reduceDownloadEvent(s, modelId, event, message)))
      .then((unsubscribe) => (live ? (drop = unsubscribe) : unsubscribe()))
      .catch(() => {});
    return () => {
      live = false;
      drop();
    };
  }, [modelId]);
  return progress;
}
