// Page tests of the settings view in the web preview and, with a test-only fake shell, in the
// desktop branch: section navigation and requests, controls found by their accessible names,
// settings that survive a reload, the Nimbra lock and its unlock question, the storage list before
// and after the native answer, start at login by status, permissions and the connection report.
import { installFakeShell } from "./fake_shell.mjs";
import { returningUserContext } from "./returning_user.mjs";

const settingsKey = "parlune-settings-v4";

async function openSettings(page) {
  await page.getByRole("navigation", { name: "Primary" }).getByRole("button", { name: "Settings" }).click();
  await page.getByRole("navigation", { name: "Settings sections" }).waitFor();
}

async function openSection(page, label) {
  await page.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: label }).click();
  await page.locator(".settings-content .panel-title h2", { hasText: label }).waitFor();
}

// Controls of the current section that a screen reader could not name.
function unnamedControls(page) {
  return page.evaluate(() => {
    const nameOf = (el) => {
      const label = el.getAttribute("aria-label");
      if (label?.trim()) return label;
      const by = el.getAttribute("aria-labelledby");
      if (by) return by.split(" ").map((id) => document.getElementById(id)?.textContent ?? "").join(" ");
      if (el.labels?.length) return Array.from(el.labels, (l) => l.textContent).join(" ");
      if (el.tagName === "BUTTON" || el.tagName === "SUMMARY") return el.textContent;
      return "";
    };
    const controls = document.querySelectorAll(".settings-layout :is(button, input, select, summary, [role=radiogroup], [role=radio])");
    return Array.from(controls)
      .filter((el) => !nameOf(el).trim())
      .map((el) => el.outerHTML.slice(0, 80));
  });
}

export async function settingsPageTests({ browser, origin, check, expectEqual, watch }) {
  await previewChecks({ browser, origin, check, expectEqual, watch });
  await desktopChecks({ browser, origin, check, expectEqual, watch });
}

async function previewChecks({ browser, origin, check, expectEqual, watch }) {
  const context = await returningUserContext(browser);
  const received = [];
  await context.route("**/v1/analytics/events", async (route) => {
    received.push(JSON.parse(route.request().postData()));
    await route.fulfill({ status: 204 });
  });
  const page = await context.newPage();
  const seen = await watch(page);
  await page.goto(`${origin}/`);
  const stored = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "{}"), settingsKey);
  await openSettings(page);

  await check("settings: the sections list in order, Engine first, and each one opens by its name", async () => {
    const nav = page.getByRole("navigation", { name: "Settings sections" });
    const labels = (await nav.getByRole("button").allTextContents()).map((t) => t.trim());
    expectEqual(labels, ["Engine", "General", "Hotkeys", "Companion", "Privacy"], "sections");
    expectEqual(await page.textContent(".settings-content .panel-title h2"), "Engine", "opening section");
    for (const label of ["General", "Hotkeys", "Companion", "Privacy", "Engine"]) {
      await openSection(page, label);
      expectEqual(await nav.getByRole("button", { name: label }).getAttribute("class"), "is-selected", `${label} marked`);
      expectEqual(await unnamedControls(page), [], `unnamed controls in ${label}`);
    }
  });

  await check("settings: the display language select is found by its name and switches the texts at once", async () => {
    await openSection(page, "General");
    await page.getByRole("combobox", { name: "Display language" }).selectOption("de");
    await page.getByRole("combobox", { name: "Anzeigesprache" }).waitFor();
    expectEqual(await page.textContent(".settings-content .panel-title h2"), "Allgemein", "section heading");
    // The root stores its settings right after the render that shows them.
    const storedLocale = (locale) => page.waitForFunction(([key, l]) => JSON.parse(localStorage.getItem(key) ?? "{}").displayLocale === l, [settingsKey, locale]);
    await storedLocale("de");
    await page.getByRole("combobox", { name: "Anzeigesprache" }).focus();
    await page.keyboard.press("ArrowUp");
    await page.getByRole("combobox", { name: "Display language" }).waitFor();
    await storedLocale("en");
  });

  await check("settings: choices in every section are stored and survive a reload", async () => {
    await openSection(page, "Engine");
    await page.getByRole("combobox", { name: "Speech language" }).selectOption("nl");
    await page.getByText("With a fixed language, your dictionary terms are also given to the local speech model as hints.").waitFor();
    await page.locator("summary", { hasText: "Text cleanup" }).click();
    await page.getByRole("switch", { name: "Remove fillers" }).uncheck();
    await openSection(page, "General");
    await page.getByRole("radio", { name: /Midnight/ }).check();
    await openSection(page, "Hotkeys");
    await page.getByRole("combobox", { name: "Dictation activation" }).selectOption("hold");
    await openSection(page, "Companion");
    await page.getByRole("radio", { name: /Animated pet/ }).check();
    await page.getByRole("radio", { name: /Soft droplet/ }).check();
    await page.getByRole("switch", { name: "Show floating companion" }).uncheck();
    await openSection(page, "Privacy");
    await page.getByRole("radio", { name: /Delete after 30 days/ }).check();
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).historyRetention === "30-days", settingsKey);
    const kept = (s) => [s.language, s.localProcessing.fillerWords, s.appearanceMode, s.hotkeys.activationMode, s.companionDisplayMode, s.startSound, s.companionEnabled, s.historyRetention];
    const expected = ["nl", false, "dark", "hold", "pet", "water-soft-droplet", false, "30-days"];
    expectEqual(kept(await stored()), expected, "stored");
    await page.reload();
    await openSettings(page);
    await openSection(page, "Privacy");
    expectEqual(await page.getByRole("radio", { name: /Delete after 30 days/ }).isChecked(), true, "retention after reload");
    await openSection(page, "Companion");
    expectEqual(await page.getByRole("radio", { name: /Soft droplet/ }).isChecked(), true, "sound after reload");
    expectEqual(await page.getByRole("switch", { name: "Show floating companion" }).isChecked(), false, "companion after reload");
    await openSection(page, "Engine");
    expectEqual(await page.getByRole("combobox", { name: "Speech language" }).inputValue(), "nl", "speech language after reload");
    expectEqual(kept(await stored()), expected, "stored after reload");
  });

  await check("settings: usage statistics switch on and off through the statistics module", async () => {
    await openSection(page, "Privacy");
    const toggle = page.getByRole("switch", { name: "Share usage statistics" });
    expectEqual(await toggle.isChecked(), false, "off by default");
    await toggle.check();
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).analyticsFirstOpenSent === true, settingsKey);
    expectEqual(received.map((e) => e.event), ["app_first_open"], "first open sent once on");
    await toggle.uncheck();
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key)).anonymousUsageStatsEnabled === false, settingsKey);
    await page.reload();
    await openSettings(page);
    await openSection(page, "Privacy");
    expectEqual(await page.getByRole("switch", { name: "Share usage statistics" }).isChecked(), false, "off after reload");
  });

  await check("settings: locking Nimbra, the Engine option that leads to Privacy, and the unlock question", async () => {
    await openSection(page, "Privacy");
    const lock = page.getByRole("switch", { name: /Lock Nimbra/ });
    await lock.check();
    await page.getByText(/^Locked since /).waitFor();
    expectEqual((await stored()).nimbraLocked, true, "lock stored");
    await openSection(page, "Engine");
    const nimbra = page.getByRole("radiogroup", { name: "Default transcription mode" }).getByRole("radio", { name: /Nimbra/ });
    expectEqual(await nimbra.textContent(), "NimbraLocked — unlock in Privacy.", "locked option");
    await nimbra.click();
    await page.locator(".settings-content .panel-title h2", { hasText: "Privacy" }).waitFor();
    expectEqual((await stored()).transcriptionMode, "local", "mode stays Local");
    // Turning the switch off only asks: it stays on until the user unlocks.
    await page.getByRole("switch", { name: /Lock Nimbra/ }).click();
    await page.getByRole("dialog", { name: "Unlock Nimbra?" }).waitFor();
    expectEqual(await page.getByRole("switch", { name: /Lock Nimbra/ }).isChecked(), true, "switch stays on while asking");
    expectEqual(await page.evaluate(() => document.activeElement?.textContent), "Keep it locked", "focus in the dialog");
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expectEqual((await stored()).nimbraLocked, true, "Escape keeps it locked");
    await page.getByRole("switch", { name: /Lock Nimbra/ }).click();
    await page.getByRole("dialog").getByRole("button", { name: "Unlock" }).click();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    const record = await stored();
    expectEqual([record.nimbraLocked, record.nimbraLockedAt, record.transcriptionMode], [false, null, "local"], "unlocked, Local kept");
  });

  await check("settings: the preview shows standard folders, and the check answers that it needs the desktop app", async () => {
    await openSection(page, "Privacy");
    await page.locator("summary", { hasText: "Where your data lives on this device" }).click();
    await page.getByText("The standard locations for this platform. Open folder opens the actual Parlune data folder.").waitFor();
    const first = await page.locator(".privacy-storage-list li").first().textContent();
    // The page runs on Linux here, and the list names that platform's folders.
    if (!first.includes("~/.local/share/Parlune/local.sqlite3")) throw new Error(first);
    await page.getByRole("button", { name: "Run check" }).click();
    await page.getByText("Connection checks are only available in the desktop app.").waitFor();
    await page.locator("summary", { hasText: "Why lock Nimbra?" }).click();
    await page.getByRole("button", { name: "Details: Where Nimbra audio goes" }).click();
    expectEqual(await page.locator("details.privacy-audio-path").getAttribute("open"), "", "audio path opened");
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
  });
  await context.close();
}

// The desktop branch, with the shell's answers faked by the test.
function fakeDesktopShell() {
  const answers = {
    quiren_status: {
      ready: false, binaryPath: "/x/whisper-cli", modelPath: null, modelId: "", modelName: "", backend: "cpu", backendLabel: "",
      accelerationStatus: "cpu-active", gpuDetected: false, gpuBackendAvailable: false, message: "No local model.", setupHint: "",
    },
    quiren_models: [],
    runnable_tiers: {
      fast: { modelId: "base", realtimeFactor: 0.4, predicted: true, downloaded: false, withinBudget: true },
      medium: { modelId: "small", realtimeFactor: 1.2, predicted: true, downloaded: false, withinBudget: true },
      slow: { modelId: "large-v3", realtimeFactor: 2.25, predicted: true, downloaded: false, withinBudget: false },
      fingerprint: "fp",
      benchmarkedAt: "2026-01-01T00:00:00.000Z",
    },
    hardware_profile: { platform: "linux", arch: "x86_64", cpuCores: 8, memoryTotalBytes: null, accelerators: [], performanceClass: "cpuStrong", recommendedModelId: "small", recommendedProfile: "balanced", reason: "" },
    request_permissions: { microphone: "denied", accessibility: "not-required", pasteAutomation: "not-verified" },
    data_locations: { historyDb: "/home/ana/.local/share/Parlune/local.sqlite3", modelsRoot: "/srv/models", workDir: "/home/ana/.local/share/Parlune/quiren/work", cacheDir: "/home/ana/.local/share/app.parlune.desktop" },
    launch_at_login_status: "disabledByWindows",
    list_input_devices: { defaultName: "Built-in Audio", devices: ["Built-in Audio"] },
    list_sessions: [],
    network_diagnostics_check: {
      checkedAt: "2026-01-01T00:00:00Z",
      summary: "partial",
      message: "Some connections work, but one or more services are blocked on this network.",
      items: [
        { id: "updates", label: "App updates", status: "ok", message: "Parlune can check for new versions.", detail: "Updates use downloads.example.", code: "" },
        { id: "appService", label: "Web app", status: "failed", message: "x", detail: "y", code: "refused", statusCode: 503 },
      ],
    },
  };
  const failing = { open_data_folder: "Unable to open the data folder: No such file or directory (os error 2)", open_permission_settings: "Unable to open system settings automatically. Open Privacy & Security in system settings and grant the permission manually." };
  return { answers, failing };
}

async function desktopChecks({ browser, origin, check, expectEqual, watch }) {
  const context = await returningUserContext(browser, {}, { microphoneName: "USB Mic" });
  const page = await context.newPage();
  await installFakeShell(page, "main", fakeDesktopShell);
  await page.goto(`${origin}/`);
  await openSettings(page);

  await check("settings (desktop): an unplugged microphone stays chosen and is marked as not connected", async () => {
    const select = page.getByRole("combobox", { name: "Microphone" });
    await page.waitForFunction(() => document.querySelectorAll(".microphone-controls option").length === 3);
    expectEqual(await select.locator("option").allTextContents(), ["System default (Built-in Audio)", "Built-in Audio", "USB Mic (not connected)"], "options");
    expectEqual(await select.inputValue(), "USB Mic", "chosen");
  });

  await check("settings (desktop): start at login switched off in the startup list shows its note and a disabled switch", async () => {
    await openSection(page, "General");
    await page.getByText("This is turned off in Startup apps. Turn it on there to continue.").waitFor();
    expectEqual(await page.getByRole("switch", { name: /Start at login/ }).isDisabled(), true, "switch disabled");
    await page.getByRole("button", { name: "Open Startup apps" }).click();
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "open_launch_at_login_settings"));
    const description = await page.locator(".launch-at-login-panel .advanced-description").textContent();
    if (!description.includes("log in to your desktop")) throw new Error(description);
  });

  await check("settings (desktop): the storage list shows the folders in use, and a failed Open folder says so", async () => {
    await openSection(page, "Privacy");
    await page.locator("summary", { hasText: "Where your data lives on this device" }).click();
    await page.getByText("The folders Parlune is using on this computer right now. Open folder opens the Parlune data folder.").waitFor();
    const rows = await page.locator(".privacy-storage-list li").allTextContents();
    if (!rows[1].includes("/srv/models") || !rows[4].includes("~/.local/share/app.parlune.desktop/webview")) throw new Error(rows.join("\n"));
    await page.getByRole("button", { name: "Open folder" }).click();
    await page.getByRole("alert").getByText("Could not open the folder.").waitFor();
  });

  await check("settings (desktop): permission rows by status, and the shell reports a settings page it could not open", async () => {
    const labels = await page.locator(".permission-status").allTextContents();
    expectEqual(labels, ["Needs permission", "Not required", "Not verified"], "status labels");
    expectEqual(await page.getByRole("button", { name: /^Open settings/ }).count(), 2, "actions");
    await page.getByRole("button", { name: "Open settings: Microphone" }).click();
    await page.locator(".status-banner", { hasText: "Unable to open system settings automatically." }).waitFor();
  });

  await check("settings (desktop): a refused app service reads as a sentence with the host and the server status", async () => {
    await page.getByRole("button", { name: "Run check" }).click();
    const report = page.locator(".connection-report.is-partial");
    await report.waitFor();
    const items = await report.locator(".connection-item").allTextContents();
    expectEqual(items.length, 2, "items");
    if (!items[1].includes("The Parlune app service answered, but did not allow the request.") || !items[1].includes("for Parlune. Server status: 503."))
      throw new Error(items[1]);
  });
  await context.close();
}
