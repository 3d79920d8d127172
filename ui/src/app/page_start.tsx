// The interface's start, loaded by the page start: renders the window's interface into the root, or
// takes over the first view's markup already placed there (hydration keeps every node as it is, so
// nothing is drawn again). The main window draws its first frame in the stored display language, so
// that language's text table is loaded before it renders.
import { hydrate, render } from "preact";
import { loadedTextsFor, loadTextsFor } from "../texts/display_languages";
import type { AppSettings } from "../settings/settings_store";
import { AppRoot } from "./app_root";
import { CompanionWindow } from "./companion_window";
import { showFirstFrame } from "./first_frame";
import { pageTemplates, rememberFit } from "./first_view_markup";
import { logPageStart, selfTestRequested } from "./self_test_switch";
import { runSelfTest } from "./self_test";

export interface PageStart {
  label: string;
  root: HTMLElement | null;
  // The main window's stored settings; none for the companion.
  settings: AppSettings | undefined;
  // The first view's markup is in the root already and was reported to the shell.
  placed: boolean;
}

function start({ label, root, settings, placed }: PageStart): void {
  const view = label === "companion" ? <CompanionWindow /> : <AppRoot initialSettings={settings} />;
  if (root) (placed ? hydrate : render)(view, root);
  if (root && placed) root.removeAttribute("inert");
  performance.mark("parlune-page:interface-started");
  if (!placed) {
    if (root && settings) rememberFit(pageTemplates(document), settings, root.innerHTML);
    logPageStart(label);
    void showFirstFrame(root);
  }
  if (selfTestRequested()) void runSelfTest(label);
}

export function startPage(page: PageStart): void {
  if (!page.settings || loadedTextsFor(page.settings.displayLocale)) start(page);
  else void loadTextsFor(page.settings.displayLocale).then(() => start(page));
}
