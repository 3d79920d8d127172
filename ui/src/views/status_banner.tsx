// The status message of the main window, read politely by screen readers.
export function StatusBanner({ message }: { message: string }) {
  if (!message) return null;
  return (
    <div class="status-banner" role="status" aria-live="polite">
      {message}
    </div>
  );
}
