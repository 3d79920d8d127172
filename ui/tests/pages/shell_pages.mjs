// Page checks of the main window's shell: navigation and the settings sections it opens, the top
// bar, the banners and the workbench's states, in the web preview and with a test-only fake desktop
// shell (engine ready, tiers measured, a native recorder that keeps recording).
import { installFakeShell } from "./fake_shell.mjs";

const settingsKey = "parlune-settings-v4";

// Commands answer from a table; names in `failing` are refused with a plain error text.
function fakeDesktop({ failing, stored, held = [] }) {
  if (stored && !localStorage.getItem("parlune-settings-v4")) localStorage.setItem("parlune-settings-v4", JSON.stringify(stored));
  const tier = (modelId, withinBudget) => ({ modelId, realtimeFactor: withinBudget ? 0.6 : 5, predicted: false, downloaded: true, withinBudget });
  const row = (id, label) => ({ id, label, useCase: "", speed: "", quality: "", sizeLabel: "", notes: "", installed: true, selected: id === "small", path: null, sizeBytes: null });
  const answers = {
    quiren_status: {
      ready: true, binaryPath: "/x/whisper-cli", modelPath: "/m/ggml-small.bin", modelId: "small", modelName: "small", backend: "cpu",
      backendLabel: "", accelerationStatus: "cpu-active", gpuDetected: false, gpuBackendAvailable: false, message: "Ready.", setupHint: "",
    },
    quiren_models: [row("base", "Base"), row("small", "Small"), row("large-v3", "Large v3")],
    hardware_profile: { platform: "linux", arch: "x86_64", cpuCores: 8, memoryTotalBytes: null, accelerators: [], performanceClass: "cpuStrong", recommendedModelId: "small", recommendedProfile: "balanced", reason: "" },
    runnable_tiers: { fast: tier("base", true), medium: tier("small", true), slow: tier("large-v3", false), fingerprint: "fp", benchmarkedAt: "2026-03-03T10:00:00.000Z" },
    request_permissions: { microphone: "not-determined", accessibility: "not-required", pasteAutomation: "not-verified" },
    start_native_recording: { startedAt: Date.now(), sampleRate: 48000, deviceName: "Fake microphone", requestedDeviceMissing: false },
    set_launch_at_login: "enabled",
    list_sessions: [],
  };
  return { answers, held, failing: Object.fromEntries(failing.map((cmd) => [cmd, `${cmd} is unavailable`])) };
}

export async function shellPageTests({ browser, origin, check, expectEqual, watch }) {
  const open = async ({ desktop = false, failing = [], held = [], stored = { onboardingCompleted: true } } = {}) => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const seen = await watch(page);
    if (desktop) {
      await installFakeShell(page, "main", fakeDesktop, { failing, held, stored });
    } else {
      await page.addInitScript((record) => {
        if (!localStorage.getItem("parlune-settings-v4")) localStorage.setItem("parlune-settings-v4", JSON.stringify(record));
      }, stored);
    }
    await page.goto(`${origin}/`);
    await page.waitForSelector(".capture-orbit");
    const stored_ = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "{}"), settingsKey);
    const text = (selector) => page.textContent(selector);
    const nav = (label) => page.click(`.nav-button[aria-label='${label}']`);
    const waitText = (selector, expected) =>
      page.waitForFunction(([s, e]) => document.querySelector(s)?.textContent === e, [selector, expected]);
    return { context, page, seen, stored: stored_, text, nav, waitText };
  };

  await check("shell: the sidebar switches views and titles; Resume from history opens History", async () => {
    const { context, page, seen, text, nav } = await open();
    expectEqual(await page.getAttribute(".sidebar", "aria-label"), "Primary", "sidebar name");
    expectEqual(await text(".brand-mark"), "P", "brand mark");
    expectEqual(await page.getAttribute(".app-shell", "data-appearance"), "glass-light", "shell appearance");
    for (const [label, title, view] of [
      ["History", "Local History", "history"],
      ["Dictionary", "Dictionary & Snippets", "dictionary"],
      ["Settings", "Settings", "settings"],
      ["Dictation", "Private Dictation.", "dictation"],
    ]) {
      await nav(label);
      expectEqual(await text("h1"), title, `${label} title`);
      expectEqual(await page.getAttribute("main", "class"), `workspace workspace--${view}`, `${label} workspace`);
      expectEqual(await page.getAttribute(".nav-button.is-active", "aria-label"), label, `${label} active`);
      expectEqual((await page.$(".toolbar")) !== null, view === "dictation", `${label} toolbar`);
    }
    expectEqual(await text(".promise"), "Local keeps audio on this device. Nimbra uploads audio to cloud transcription providers for faster results.", "promise");
    await page.click(".suggestion-chip-button >> text=Resume from history");
    expectEqual(await text("h1"), "Local History", "resume");
    expectEqual(seen.errors, [], "console errors");
    await context.close();
  });

  await check("shell: the first frame is drawn in the stored appearance", async () => {
    for (const appearance of ["glass-light", "dark"]) {
      const context = await browser.newContext();
      const page = await context.newPage();
      // Records the body's appearance when the shell first enters the page, before any effect runs.
      await page.addInitScript(() => {
        new MutationObserver((_, observer) => {
          if (!document.querySelector(".app-shell")) return;
          window.appearanceAtFirstRender = document.body.getAttribute("data-appearance");
          observer.disconnect();
        }).observe(document, { childList: true, subtree: true });
      });
      await page.addInitScript(
        ([key, record]) => localStorage.getItem(key) ?? localStorage.setItem(key, JSON.stringify(record)),
        [settingsKey, { onboardingCompleted: true, appearanceMode: appearance }],
      );
      await page.goto(`${origin}/`);
      await page.waitForSelector(".capture-orbit");
      expectEqual(await page.evaluate(() => window.appearanceAtFirstRender), appearance, `${appearance} at the first render`);
      await context.close();
    }
  });

  await check("shell: the Settings entry of the sidebar returns Settings to its Engine section", async () => {
    const { context, page, text, nav } = await open();
    await nav("Settings");
    expectEqual(await text(".settings-nav .is-selected"), "Engine", "first section");
    await page.click(".settings-nav >> text=Hotkeys");
    expectEqual(await text(".settings-nav .is-selected"), "Hotkeys", "hotkeys");
    await nav("Settings");
    await page.waitForFunction(() => document.querySelector(".settings-nav .is-selected")?.textContent === "Engine");
    await context.close();
  });

  await check("shell: the speech-language chip names the language in its own words", async () => {
    const { context, page, text } = await open({ stored: { onboardingCompleted: true, language: "de", displayLocale: "fr" } });
    expectEqual(await text(".auto-language-chip"), "Deutsch", "chip");
    expectEqual(await page.getAttribute(".auto-language-chip", "title"), "Langue parlée : Deutsch", "title in the display language");
    await context.close();
    const auto = await open();
    expectEqual(await auto.text(".auto-language-chip"), "Auto language", "auto chip");
    expectEqual(await auto.page.getAttribute(".auto-language-chip", "title"), "Speech language is detected automatically.", "auto title");
    expectEqual(await auto.page.getAttribute(".toolbar", "aria-label"), "Dictation defaults", "toolbar");
    await auto.context.close();
  });

  await check("workbench: unmeasured tiers in the preview say so; a Chinese text counts characters", async () => {
    const { context, page, text, waitText } = await open();
    await waitText(".local-setup-item:nth-of-type(1) strong", "Medium · not measured");
    expectEqual(await text(".local-setup-title"), "Current local setup", "strip title");
    expectEqual(await page.$$eval(".tier-button", (b) => b.map((x) => x.getAttribute("aria-label"))), ["Fast, Model: Tiny", "Medium, Model: Tiny"], "tiers");
    expectEqual(await text(".meta-chip:first-child"), "Engine setup needed", "readiness");
    expectEqual(await text(".capture-hint"), "Tap the mic, or press Ctrl+Shift+Space.", "hint");
    expectEqual(await page.getAttribute(".live-transcript", "placeholder"), "Your transcript will appear here.", "placeholder");
    await page.fill(".live-transcript", "今天天气很好我们去公园散");
    await waitText(".workbench-counter", "12 characters · Web preview only");
    expectEqual(await page.$(".capture-hint"), null, "no hint over a text");
    await context.close();
  });

  await check("workbench: Nimbra hides the local setup and tiers; locking it makes the dictation private again", async () => {
    const { context, page, text, nav, waitText, stored } = await open();
    await page.click(".engine-mode-option--cloud");
    await page.click(".consent-actions >> text=Use Nimbra");
    await waitText("h1", "Nimbra Dictation.");
    expectEqual(await page.$(".local-setup-strip"), null, "no local setup");
    expectEqual(await page.getAttribute(".tier-slot", "class"), "tier-slot tier-slot--reserved", "tier slot reserved");
    expectEqual(await page.getAttribute(".tier-slot", "aria-hidden"), "true", "reserved slot hidden");
    expectEqual(await page.$$eval(".meta-chip", (c) => c.map((x) => x.textContent)), ["Nimbra ready", "Fast cloud"], "chips");
    expectEqual(await text(".mode-callout strong"), "Nimbra is ready", "callout");
    await page.click(".engine-lock-button");
    await page.click(".engine-bubble-actions >> text=Lock Nimbra");
    await waitText("h1", "Private Dictation.");
    expectEqual(await text(".engine-mode-option--cloud .engine-mode-line"), "Locked", "locked option");
    expectEqual(await text(".meta-chip--locked"), "Nimbra locked", "locked chip");
    expectEqual((await stored()).nimbraLocked, true, "stored lock");
    await page.click(".engine-mode-option--cloud");
    expectEqual(await text(".engine-bubble strong"), "Nimbra is locked.", "note");
    await page.click(".engine-bubble-actions >> text=Open Privacy settings");
    expectEqual(await text("h1"), "Settings", "settings opened");
    expectEqual(await text(".settings-nav .is-selected"), "Privacy", "privacy section");
    await nav("Dictation");
    // The preview has no engine to run, and the callout says so instead of "ready".
    expectEqual(await text(".mode-callout strong"), "Local setup needed", "local again");
    await context.close();
  });

  await check("workbench: Hide preview turns the companion off; the mascot turns it on again", async () => {
    const { context, page, stored } = await open();
    await page.waitForSelector(".companion-preview");
    expectEqual(await page.getAttribute(".companion-preview", "aria-label"), "Floating companion preview", "preview");
    expectEqual(await page.textContent(".companion-preview .label"), "Standing by", "label");
    await page.click("button[aria-label='Hide preview']");
    await page.waitForSelector(".companion-preview", { state: "detached" });
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).companionEnabled === false, settingsKey);
    await page.click("button[aria-label='Show floating companion now']");
    await page.waitForSelector(".companion-preview");
    // The root stores its settings right after the render that shows them.
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).companionEnabled === true, settingsKey);
    expectEqual((await stored()).companionEnabled, true, "stored on");
    await context.close();
  });

  await check("workbench: a Local recording keeps its callout and title when the mode switches to Nimbra", async () => {
    const stored = { onboardingCompleted: true, nimbraConsentAccepted: true };
    const { context, page, seen, text, waitText } = await open({ desktop: true, stored });
    await waitText(".meta-chip:first-child", "Engine ready");
    expectEqual(await page.$$eval(".tier-button", (b) => b.map((x) => [x.getAttribute("aria-label"), x.getAttribute("aria-checked")])),
      [["Fast, Model: Base", "false"], ["Medium, Model: Small", "true"]], "tier picker");
    expectEqual(await page.$$eval(".local-setup-item strong", (s) => s.map((x) => x.textContent)), ["Medium", "Small", "Balanced", "this device"], "local setup");
    expectEqual(await text(".local-setup-item small"), "CPU optimized", "engine label");
    expectEqual(await page.$$eval(".meta-chip", (c) => c.map((x) => x.textContent)), ["Engine ready", "Halvane: Medium / Small", "⚡ CPU optimized"], "chips");
    await page.click("button[aria-label='Start dictation']");
    await page.waitForSelector(".capture-stage.is-recording");
    expectEqual(await text(".mode-callout strong"), "Current recording: Local · stays on this device", "bold");
    await page.click(".engine-mode-option--cloud");
    await waitText(".mode-promise", "Next recording: Nimbra");
    expectEqual(await text(".mode-callout strong"), "Current recording: Local · stays on this device", "bold stays");
    expectEqual(await text("h1"), "Private Dictation.", "title stays");
    expectEqual(await page.getAttribute(".capture-orbit", "aria-label"), "Stop dictation", "stop button");
    expectEqual(seen.errors, [], "console errors");
    await context.close();
  });

  await check("workbench: while a tier change runs the tier picker is disabled and says why", async () => {
    const { context, page, waitText } = await open({ desktop: true, held: ["select_quiren_model"] });
    await waitText(".meta-chip:first-child", "Engine ready");
    await page.click(".tier-button[aria-label='Fast, Model: Base']");
    await waitText(".tier-slot-note", "Tiers can be changed again when the current model change has ended.");
    expectEqual(await page.$$eval(".tier-button", (b) => b.map((x) => x.disabled)), [true, true], "buttons disabled");
    await page.click(".tier-button[aria-label='Medium, Model: Small']", { force: true });
    expectEqual((await page.evaluate(() => window.__calls.filter((c) => c.cmd === "select_quiren_model"))).length, 1, "one select");
    await page.evaluate(() => window.__pending.select_quiren_model.fail("Model file not found."));
    await page.waitForSelector(".tier-slot-note", { state: "detached" });
    expectEqual(await page.$$eval(".tier-button", (b) => b.map((x) => x.disabled)), [false, false], "buttons enabled again");
    await context.close();
  });

  await check("shell: a refresh that cannot read the hardware names it and keeps the rest", async () => {
    const { context, page, text, waitText } = await open({ desktop: true, failing: ["hardware_profile"] });
    await waitText(".status-banner", "Could not read: hardware profile.");
    await waitText(".meta-chip:first-child", "Engine ready");
    expectEqual(await text(".local-setup-item:nth-of-type(2) strong"), "Small", "model kept");
    await context.close();
  });

  await check("shell: the launch-at-login prompt asks once and applies a yes", async () => {
    const stored = { onboardingCompleted: true, launchAtLoginAskLater: true };
    const { context, page, stored: read, nav } = await open({ desktop: true, stored });
    await page.waitForSelector(".launch-at-login-prompt");
    expectEqual(await page.textContent(".launch-at-login-prompt strong"), "Start Parlune at login?", "title");
    await nav("History");
    expectEqual(await page.$(".launch-at-login-prompt"), null, "dictation view only");
    await nav("Dictation");
    await page.click(".launch-at-login-prompt-actions >> text=Start at login");
    await page.waitForSelector(".launch-at-login-prompt", { state: "detached" });
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "set_launch_at_login"));
    expectEqual(await page.evaluate(() => window.__calls.filter((c) => c.cmd === "set_launch_at_login").map((c) => c.args)), [{ enabled: true }], "call");
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).launchAtLoginPending === false, settingsKey);
    expectEqual((await read()).launchAtLoginAskLater, false, "not asked again");
    await context.close();
  });

  await check("shell: a shortcut that cannot be registered offers a way to Settings › Hotkeys", async () => {
    const { context, page, text } = await open({ desktop: true, failing: ["global_shortcut:register"] });
    await page.waitForSelector(".hotkey-failure-banner", { timeout: 60000 });
    await page.click(".hotkey-failure-banner >> text=Set a working shortcut");
    expectEqual(await text("h1"), "Settings", "settings");
    expectEqual(await text(".settings-nav .is-selected"), "Hotkeys", "hotkeys section");
    await context.close();
  });
}
