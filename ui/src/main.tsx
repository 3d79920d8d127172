// Page start: the window's label decides which interface renders, and is written to the body once
// before the first render so the style sheet can key on it.
import { render } from "preact";
import { CompanionWindow } from "./app/companion_window";
import { AppRoot } from "./app/app_root";
import { runSelfTest, selfTestRequested } from "./app/self_test";
import { currentWindowLabel } from "./bridge/native_bridge";
import "./styles/tokens.css";
import "./styles/base.css";
import "./styles/glass.css";
import "./styles/companion.css";

const label = currentWindowLabel();
document.body.setAttribute("data-window", label);
const root = document.getElementById("root");
if (root) render(label === "companion" ? <CompanionWindow /> : <AppRoot />, root);
if (selfTestRequested()) void runSelfTest(label);
