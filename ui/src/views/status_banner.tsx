// The status message of the main window, read politely by screen readers.
import { memoView } from "./memo_view";

export const StatusBanner = memoView(function StatusBanner({ message }: { message: string }) {
  if (!message) return null;
  return (
    <div class="status-banner" role="status" aria-live="polite">
      {message}
    </div>
  );
});
