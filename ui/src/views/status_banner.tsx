// The status message of the main window. Its live region is always there, so that screen readers
// announce a message politely when it arrives, and it stays at the top of the scrolled workspace, so
// the answer to a control far down a view is in sight. Its height is published to the workspace
// (`--status-line-height`) for the other parts that stick to the top.
import { useLayoutEffect, useRef } from "preact/hooks";
import { memoView } from "./memo_view";

function usePublishedHeight() {
  const slot = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = slot.current;
    const host = element?.parentElement;
    if (!element || !host || typeof ResizeObserver === "undefined") return;
    // Nothing is written while the line is empty, so the first view's markup is taken over as it is.
    const publish = () => {
      const height = element.offsetHeight;
      if (height > 0) host.style.setProperty("--status-line-height", `${height}px`);
      else if (host.style.getPropertyValue("--status-line-height")) host.style.removeProperty("--status-line-height");
    };
    const observer = new ResizeObserver(publish);
    observer.observe(element);
    publish();
    return () => {
      observer.disconnect();
      host.style.removeProperty("--status-line-height");
    };
  }, []);
  return slot;
}

export const StatusBanner = memoView(function StatusBanner({ message }: { message: string }) {
  const slot = usePublishedHeight();
  return (
    <div class="status-line" role="status" aria-live="polite" ref={slot}>
      {message ? <div class="status-banner">{message}</div> : null}
    </div>
  );
});
