// The update button of the top bar: its label, tooltip, accessible name, tone and action follow the
// update state.
import type { Updater } from "../app/use_updater";
import { updateButtonView, type UpdateTexts } from "../updates/update_presentation";
import { ArrowIcon, RefreshIcon } from "./update_icons";
import { memoView } from "./memo_view";
import "../styles/updates.css";

export const UpdateStatusButton = memoView(function UpdateStatusButton({ updater, texts }: { updater: Updater; texts: UpdateTexts }) {
  const view = updateButtonView(updater.state, texts);
  return (
    <button
      type="button"
      class={`update-status-button update-status-button--${view.tone}`}
      title={view.tooltip}
      aria-label={view.accessibleName}
      disabled={!view.enabled}
      onClick={view.action === "install" ? updater.installAvailableUpdate : updater.checkForUpdates}
    >
      {view.icon === "arrow" ? <ArrowIcon /> : <RefreshIcon />}
      <span>{view.label}</span>
    </button>
  );
});
