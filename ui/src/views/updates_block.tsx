// The version and updates block of the settings view: the running version, a check on demand, the
// install of a known update, the state in one line and when Parlune checks by itself.
import type { Updater } from "../app/use_updater";
import { updatesBlockView, type UpdateTexts } from "../updates/update_presentation";
import { ArrowIcon, RefreshIcon } from "./update_icons";
import "../styles/updates.css";

interface Props {
  updater: Updater;
  texts: UpdateTexts;
  version: string;
}

export function UpdatesBlock({ updater, texts, version }: Props) {
  const view = updatesBlockView(updater.state, texts);
  return (
    <section class="updates-block" aria-label={texts.blockTitle}>
      <strong>{texts.blockTitle}</strong>
      <div class="updates-row">
        <span>{texts.currentVersion}</span>
        <code>v{version}</code>
      </div>
      <div class="updates-actions">
        <button type="button" disabled={view.busy} onClick={updater.checkForUpdates}>
          <RefreshIcon />
          {texts.checkForUpdates}
        </button>
        {view.installLabel !== null && (
          <button type="button" class="primary" disabled={view.busy} onClick={updater.installAvailableUpdate}>
            <ArrowIcon />
            {view.installLabel}
          </button>
        )}
      </div>
      {view.status && (
        <p class="updates-status" role="status">
          {view.status}
        </p>
      )}
      <p class="updates-footnote">{texts.footnote}</p>
    </section>
  );
}
