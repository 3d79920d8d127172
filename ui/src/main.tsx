// Page start: the window's label decides which interface renders, and is written to the body before
// anything is drawn so the style sheet can key on it; so is the main window's stored appearance, or
// its first frame would be drawn in the other theme and drawn again. The desktop's interface font is
// set on the root first too. Where the page carries the main window's first view as markup for the
// stored settings, that markup goes into the root (inert) and the shell is told at once, so the window
// shows before the interface's script has even loaded; the script is loaded once that frame is painted
// and takes the markup over. Otherwise the interface renders first and reports then.
import { applyDesktopFont, handedDesktopFont } from "./app/desktop_font";
import { showFirstFrame } from "./app/first_frame";
import { fittingTemplate, pageTemplates } from "./app/first_view_markup";
import { logPageStart } from "./app/self_test_switch";
import { currentWindowLabel } from "./bridge/native_bridge";
import { loadSettings } from "./settings/settings_store";
// The interface's script loads later, but its style sheets stay ahead of the page's own, in the
// order they cascade in since the interface and the page start were one script.
import "./styles/mode_controls.css";
import "./styles/workbench.css";
import "./styles/onboarding.css";
import "./styles/updates.css";
import "./styles/shell.css";
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/glass.css";
import "./styles/companion.css";

const label = currentWindowLabel();
document.body.setAttribute("data-window", label);
applyDesktopFont(document.documentElement, handedDesktopFont());
const root = document.getElementById("root");
const settings = label === "companion" ? undefined : loadSettings();
if (settings) document.body.setAttribute("data-appearance", settings.appearanceMode);

const template = root && settings ? fittingTemplate(pageTemplates(document), settings) : undefined;
if (root && template) {
  // The markup has no handlers until the interface takes it over; till then it is inert, so no
  // click and no assistive tool can press a control that would not answer.
  root.setAttribute("inert", "");
  root.replaceChildren(template.markup());
  performance.mark("parlune-page:first-view-placed");
}

async function boot(): Promise<void> {
  if (template) {
    logPageStart(label);
    await showFirstFrame(root);
  }
  const { startPage } = await import("./app/page_start");
  startPage({ label, root, settings, placed: Boolean(template) });
}

void boot();
