// Page start: the window's label decides which interface renders, and is written to the body once
// before the first render so the style sheet can key on it; so is the main window's stored
// appearance, or its first frame would be drawn in the other theme and drawn again. The main window
// draws its first frame in the stored display language, so that language's text table is loaded
// before it renders. The desktop's interface font is set on the root before the first render too.
import { render } from "preact";
import { CompanionWindow } from "./app/companion_window";
import { applyDesktopFont, handedDesktopFont } from "./app/desktop_font";
import { AppRoot } from "./app/app_root";
import { runSelfTest, selfTestRequested } from "./app/self_test";
import { currentWindowLabel } from "./bridge/native_bridge";
import { loadSettings } from "./settings/settings_store";
import { loadedTextsFor, loadTextsFor } from "./texts/display_languages";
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

function start(): void {
  if (root) render(label === "companion" ? <CompanionWindow /> : <AppRoot initialSettings={settings} />, root);
  if (selfTestRequested()) void runSelfTest(label);
}

if (!settings || loadedTextsFor(settings.displayLocale)) start();
else void loadTextsFor(settings.displayLocale).then(start);
