// The companion window's page until the overlay is built: the transparent drag region with the
// ring in its idle phase.
export function CompanionWindow() {
  return (
    <div class="companion-root" data-phase="idle" data-motion="natural">
      <div class="companion-ring" aria-hidden="true" />
      <div class="companion-bubble">Parlune</div>
    </div>
  );
}
