// The update banner under the status banner: a found update with its notes and the choice to
// install it or set it aside, the installation's progress, and a failure.
import type { Updater } from "../app/use_updater";
import { updateBannerView, type UpdateTexts } from "../updates/update_presentation";
import { ArrowIcon } from "./update_icons";
import { memoView } from "./memo_view";
import "../styles/updates.css";

export const UpdateBanner = memoView(function UpdateBanner({ updater, texts }: { updater: Updater; texts: UpdateTexts }) {
  const view = updateBannerView(updater, texts);
  if (!view) return null;
  const close = (onClick: () => void) => (
    <button type="button" class="update-banner__close" title={texts.dismiss} aria-label={texts.dismiss} onClick={onClick}>
      ×
    </button>
  );
  if (view.kind === "available") {
    const setAside = () => updater.setVersionAside(view.version);
    return (
      <div class="update-banner update-banner--available" role="status" aria-live="polite">
        <ArrowIcon />
        <p class="update-banner__message">
          {view.message}
          {view.notes && <span class="update-banner__notes"> {view.notes}</span>}
        </p>
        <div class="update-banner__actions">
          <button type="button" onClick={setAside}>
            {texts.notThisVersion}
          </button>
          <button type="button" class="primary" onClick={updater.installAvailableUpdate}>
            {texts.installAndRestart}
          </button>
        </div>
        {close(setAside)}
      </div>
    );
  }
  return (
    <div
      class={`update-banner update-banner--${view.kind}`}
      role={view.kind === "error" ? "alert" : "status"}
      aria-live={view.kind === "error" ? undefined : "polite"}
    >
      <p class="update-banner__message">{view.message}</p>
      {view.kind !== "installing" && close(updater.dismissUpdateNotice)}
    </div>
  );
});
