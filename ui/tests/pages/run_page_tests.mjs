// Page tests: the built page, served from loopback with the shell's production policy, in Debian's
// Chromium driven by playwright-core (no browser is downloaded). Checks that the web preview
// renders, that no policy violation occurs (and that the policy is really enforced), that the page's
// own cue files can be fetched, both themes, and the companion branch with a test-only fake bridge.
//
// Environment: PARLUNE_UI_OUT_DIR (the built page), PARLUNE_PAGE_POLICY_TOOL (prints the policy);
// CTest sets both. CHROMIUM overrides /usr/bin/chromium.
import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";
import { analyticsPageTests } from "./analytics_pages.mjs";
import { companionLibraryPageTests } from "./companion_library_pages.mjs";
import { companionPageTests } from "./companion_page_tests.mjs";
import { firstViewPageTests } from "./first_view_pages.mjs";
import { historyPageTests } from "./history_pages.mjs";
import { modelManagerPageTests } from "./model_manager_pages.mjs";
import { runModeChecks } from "./mode_pages.mjs";
import { shellPageTests } from "./shell_pages.mjs";
import { updatePageTests } from "./update_pages.mjs";
import { returningUserContext } from "./returning_user.mjs";
import { wizardPageTests } from "./wizard_pages.mjs";
import { settingsPageTests } from "./settings_pages.mjs";

const dist = process.env.PARLUNE_UI_OUT_DIR;
const policyTool = process.env.PARLUNE_PAGE_POLICY_TOOL;
if (!dist || !policyTool) {
  console.log("page tests skipped: run them through ctest, which builds the page and the policy tool");
  process.exit(0);
}
const policy = execFileSync(policyTool, { encoding: "utf8" }).trim();
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8", ".wav": "audio/wav" };

function serve(root, headersFor) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root) || !existsSync(file) || path.endsWith("/")) file = join(root, "index.html");
    const type = types[extname(file)] ?? "application/octet-stream";
    response.writeHead(200, { "Content-Type": type, ...headersFor(type) });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const failures = [];
async function check(name, run) {
  try {
    await run();
    console.log(`ok: ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FAILED: ${name}: ${error?.stack ?? error}`);
  }
}
function expectEqual(actual, expected, what) {
  if (JSON.stringify(actual) !== JSON.stringify(expected))
    throw new Error(`${what}: expected ${JSON.stringify(expected)}, got ${JSON.stringify(actual)}`);
}

// Records every policy violation and console error of a page, before any page script runs.
async function watch(page) {
  const seen = { violations: [], errors: [] };
  await page.exposeFunction("__reportViolation", (v) => seen.violations.push(v));
  await page.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) =>
      window.__reportViolation(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  page.on("console", (m) => m.type() === "error" && seen.errors.push(m.text()));
  page.on("pageerror", (e) => seen.errors.push(String(e)));
  return seen;
}

const server = await serve(dist, (type) => (type.startsWith("text/html") ? { "Content-Security-Policy": policy } : {}));
const other = await serve(dist, () => ({ "Access-Control-Allow-Origin": "*" }));
const origin = `http://127.0.0.1:${server.address().port}`;
const otherOrigin = `http://127.0.0.1:${other.address().port}`;
const cue = readdirSync(join(dist, "assets")).find((f) => f.startsWith("start-") && f.endsWith(".wav"));
// A fake microphone, so the preview's own recorder can open one.
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox", "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"],
});

try {
  await check("the policy carries both script hashes and lets the page fetch its own files", async () => {
    const scriptSrc = policy.split("; ").find((d) => d.startsWith("script-src "));
    if (!/^script-src 'self'( 'sha256-[A-Za-z0-9+/]{43}='){2}$/.test(scriptSrc)) throw new Error(scriptSrc);
    if (!policy.split("; ").find((d) => d.startsWith("connect-src ")).includes("'self'")) throw new Error(policy);
  });

  const context = await returningUserContext(browser);
  const page = await context.newPage();
  const seen = await watch(page);
  await page.goto(`${origin}/`);

  await check("the web preview renders the main window with the dictation workbench", async () => {
    await page.waitForSelector(".capture-orbit");
    expectEqual(await page.getAttribute("body", "data-window"), "main", "window attribute");
    expectEqual(await page.textContent("h1"), "Private Dictation.", "title");
    expectEqual(await page.$$eval(".nav-button", (b) => b.map((x) => x.getAttribute("aria-label"))), ["Dictation", "History", "Dictionary", "Settings"], "navigation");
    expectEqual(await page.getAttribute(".capture-orbit", "aria-label"), "Start dictation", "start button");
    expectEqual(await page.$(".status-banner"), null, "no status at start");
    await page.waitForFunction(() => document.querySelector(".workbench-counter")?.textContent === "0 words · Web preview only");
  });

  await check("the deep-link module loads on demand under the policy", async () => {
    const script = readdirSync(join(dist, "assets")).filter((f) => f.endsWith(".js"));
    const loaded = await page.evaluate(async (names) => {
      for (const n of names) {
        const m = await import(`/assets/${n}`);
        if (typeof m.currentDeepLinks === "function") return true;
      }
      return false;
    }, script);
    expectEqual(loaded, true, "deep-link module");
  });

  await check("the page fetches its own cue file (connect-src 'self')", async () => {
    const size = await page.evaluate(async (url) => (await (await fetch(url)).arrayBuffer()).byteLength, `/assets/${cue}`);
    expectEqual(size, readFileSync(join(dist, "assets", cue)).length, "cue size");
  });

  await check("no policy violation and no error while the page runs", async () => {
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
  });

  await check("the policy is enforced: a fetch to another origin is refused", async () => {
    const outcome = await page.evaluate((url) => fetch(url).then(() => "fetched", () => "refused"), `${otherOrigin}/index.html`);
    expectEqual(outcome, "refused", "foreign fetch");
    await page.waitForTimeout(100);
    if (!seen.violations.some((v) => v.startsWith("connect-src"))) throw new Error(`no violation seen: ${seen.violations}`);
    seen.violations.length = 0;
  });

  const canvas = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  await check("the light theme is the default", async () => {
    expectEqual(await page.getAttribute("body", "data-appearance"), "glass-light", "appearance");
    expectEqual(await canvas(), "rgb(209, 216, 221)", "canvas");
  });

  const openGeneralSettings = async () => {
    await page.click(".nav-button[aria-label='Settings']");
    await page.click(".settings-nav button:nth-child(2)");
  };
  await check("choosing Midnight switches to the dark tokens and is kept", async () => {
    await openGeneralSettings();
    await page.click("text=Midnight");
    await page.waitForFunction(() => document.body.getAttribute("data-appearance") === "dark");
    expectEqual(await page.getAttribute("body", "data-appearance"), "dark", "appearance");
    expectEqual(await canvas(), "rgb(10, 10, 12)", "canvas");
    await page.reload();
    await page.waitForSelector(".capture-orbit");
    await page.waitForFunction(() => document.body.hasAttribute("data-appearance"));
    expectEqual(await page.getAttribute("body", "data-appearance"), "dark", "appearance after reload");
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("parlune-settings-v4")));
    expectEqual(stored.appearanceMode, "dark", "stored appearance");
    expectEqual(seen.violations, [], "violations");
  });

  await check("a display language translates the navigation", async () => {
    await openGeneralSettings();
    await page.selectOption("select.display-language", "de");
    await page.waitForFunction(() => document.querySelector(".nav-button")?.getAttribute("aria-label") === "Diktat");
    expectEqual(await page.$$eval(".nav-button", (b) => b.map((x) => x.getAttribute("aria-label"))), ["Diktat", "Verlauf", "Wörterbuch", "Einstellungen"], "navigation");
  });
  await context.close();

  await firstViewPageTests({ browser, origin, check, expectEqual });
  await historyPageTests({ browser, origin, check, expectEqual, watch });
  await modelManagerPageTests({ browser, origin, check, expectEqual, watch });

  await check("the workbench: a Local start without an engine is blocked and opens Settings", async () => {
    const c = await returningUserContext(browser);
    const p = await c.newPage();
    await p.goto(`${origin}/`);
    await p.click("button[aria-label='Start dictation']");
    await p.waitForSelector(".status-banner");
    expectEqual(
      await p.textContent(".status-banner"),
      "Quiren requires the desktop app runtime. Open the Parlune desktop app, then download or import a local model in Settings -> Engine.",
      "status",
    );
    expectEqual(await p.textContent("h1"), "Settings", "view");
    await c.close();
  });

  await check("the workbench: Nimbra records in the preview, stops, and keeps the start button usable", async () => {
    const c = await returningUserContext(browser);
    const p = await c.newPage();
    await p.goto(`${origin}/`);
    await p.click(".engine-mode-option--cloud");
    await p.click("text=Use Nimbra");
    await p.waitForFunction(() => document.querySelector("h1")?.textContent === "Nimbra Dictation.");
    await p.click("button[aria-label='Start dictation']");
    await p.waitForSelector("button[aria-label='Stop dictation']");
    expectEqual(await p.inputValue(".live-transcript"), "Recording for Nimbra. Stop to upload this audio for faster transcription.", "live text");
    expectEqual(await p.getAttribute(".capture-orbit", "data-phase"), "recording", "phase");
    if (!(await p.$(".capture-stage.is-recording"))) throw new Error("the stage does not show the recording");
    await p.waitForTimeout(300);
    await p.click("button[aria-label='Stop dictation']");
    await p.waitForSelector("button[aria-label='Start dictation']");
    // The preview cannot reach the service under the page's policy: the failure says what to do.
    await p.waitForFunction(() => document.querySelector(".capture-orbit")?.getAttribute("data-phase") === "error");
    const status = await p.textContent(".status-banner");
    if (!status.includes("Halvane")) throw new Error(`status: ${status}`);
    expectEqual(await p.inputValue(".live-transcript"), "", "recording notice cleared");
    await c.close();
  });

  await check("the shortcut recorder keeps digits under Shift and records Super as Super", async () => {
    const c = await returningUserContext(browser);
    const p = await c.newPage();
    await p.goto(`${origin}/`);
    await p.click(".nav-button[aria-label='Settings']");
    await p.click(".settings-nav >> text=Hotkeys");
    const field = (label) => p.locator(".hotkey-field", { hasText: label });
    await field("Dictation").locator("button").click();
    await p.keyboard.press("Shift+K");
    expectEqual(await field("Dictation").locator(".hotkey-field-error").textContent(), "Use Command, Control, or Alt with another key.", "weak chord");
    await p.keyboard.press("Control+Shift+Digit1");
    // The pages run on Linux here: the field writes the shortcut as the desktop does; the store keeps
    // the stored words.
    await p.waitForFunction(() => document.querySelector(".hotkey-field kbd")?.textContent === "Ctrl+Shift+1");
    await field("Paste Last").locator("button").click();
    await p.keyboard.press("Control+Shift+Digit1");
    expectEqual(await field("Paste Last").locator(".hotkey-field-error").textContent(), "This shortcut is already assigned.", "taken");
    await p.keyboard.press("Meta+KeyK");
    await p.waitForFunction(() => document.querySelectorAll(".hotkey-field kbd")[1]?.textContent === "Super+K");
    // The settings are written after the render that shows them.
    await p.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4") ?? "{}").hotkeys?.pasteLast === "Super+K");
    const stored = await p.evaluate(() => JSON.parse(localStorage.getItem("parlune-settings-v4")).hotkeys);
    expectEqual(stored, { dictation: "CommandOrControl+Shift+1", pasteLast: "Super+K", activationMode: "toggle" }, "stored hotkeys");
    await c.close();
  });

  await check("the companion branch with a fake bridge: transparent page, dark tokens", async () => {
    const companionContext = await browser.newContext();
    const p = await companionContext.newPage();
    const s = await watch(p);
    await p.addInitScript(() => {
      Object.defineProperty(window, "__parlune_window", { value: "companion" });
      window.webkit = { messageHandlers: { parlune: { postMessage: async () => JSON.stringify({ ok: true, value: null }) } } };
      localStorage.setItem("parlune-settings-v4", JSON.stringify({ appearanceMode: "glass-light" }));
    });
    await p.goto(`${origin}/`);
    await p.waitForSelector(".companion-root");
    expectEqual(await p.getAttribute("body", "data-window"), "companion", "window attribute");
    expectEqual(await p.getAttribute("body", "data-appearance"), null, "appearance");
    expectEqual(await p.evaluate(() => getComputedStyle(document.body).backgroundColor), "rgba(0, 0, 0, 0)", "background");
    expectEqual(await p.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue("--canvas").trim()), "#0a0a0c", "tokens");
    expectEqual(s.violations, [], "violations");
    await companionContext.close();
  });

  await companionPageTests({ browser, origin, check, expectEqual, watch });
  await companionLibraryPageTests({ browser, serve, policy, check, expectEqual, watch });
  await runModeChecks({ browser, origin, check, watch, expectEqual });
  await shellPageTests({ browser, origin, check, expectEqual, watch });
  await analyticsPageTests({ browser, origin, check, expectEqual, watch });
  await updatePageTests({ browser, origin, check, expectEqual, watch });
  await wizardPageTests({ browser, origin, check, expectEqual, watch });
  await settingsPageTests({ browser, origin, check, expectEqual, watch });
} finally {
  await browser.close();
  server.close();
  other.close();
}

if (failures.length) {
  console.log(`${failures.length} page test(s) failed`);
  process.exit(1);
}
