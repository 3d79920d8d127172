// Page tests of the update button, banner and settings block: in the web preview (a check ends up
// to date), and with a test-only fake shell that announces updates and holds the installation until
// the test answers it, so the states in between can be seen.
import { installFakeShell } from "./fake_shell.mjs";
import { returningUserContext } from "./returning_user.mjs";

const button = ".update-status-button";
const event = "parlune://update-available";
const update = (version, notes = "") => ({ version, currentVersion: "0.3.57", pubDate: "2026-03-03T00:00:00Z", notes });

function fakeUpdaterShell() {
  const tier = (modelId) => ({ modelId, realtimeFactor: 0, predicted: true, downloaded: false, withinBudget: false });
  const answers = {
    quiren_status: {
      ready: false, binaryPath: null, modelPath: null, modelId: "", modelName: "", backend: "cpu", backendLabel: "",
      accelerationStatus: "", gpuDetected: false, gpuBackendAvailable: false, message: "No local model.", setupHint: "",
    },
    hardware_profile: { platform: "linux", arch: "x86_64", cpuCores: 4, memoryTotalBytes: 8589934592, accelerators: [], performanceClass: "cpuStrong", recommendedModelId: "small", recommendedProfile: "balanced", reason: "" },
    request_permissions: { microphone: "granted", accessibility: "not-required", pasteAutomation: "granted" },
    "app:version": "0.3.57",
    quiren_models: [],
    list_sessions: [],
    runnable_tiers: { fast: tier("base"), medium: tier("small"), slow: tier("large-v3"), fingerprint: "", benchmarkedAt: "" },
  };
  return { answers, held: ["updater_install"] };
}

export async function updatePageTests({ browser, origin, check, expectEqual, watch }) {
  await check("updates in the preview: a check ends up to date, and Settings shows the version block", async () => {
    const context = await returningUserContext(browser);
    const page = await context.newPage();
    const seen = await watch(page);
    await page.goto(`${origin}/`);
    await page.waitForSelector(button);
    expectEqual(await page.textContent(button), "Check updates", "label");
    expectEqual(await page.getAttribute(button, "aria-label"), "Check for Parlune updates", "name");
    await page.click(button);
    await page.waitForFunction((b) => document.querySelector(b)?.textContent === "Up to date", button);
    expectEqual(await page.getAttribute(button, "title"), "Check again for Parlune updates", "tooltip");
    expectEqual(await page.$(".update-banner"), null, "no banner");
    await page.click(".nav-button[aria-label='Settings']");
    await page.click(".settings-nav >> text=Privacy");
    await page.waitForSelector(".updates-block");
    expectEqual(await page.textContent(".updates-row code"), "v0.3.57", "version");
    expectEqual(await page.textContent(".updates-status"), "You're on the latest version.", "status line");
    expectEqual(
      await page.textContent(".updates-footnote"),
      "Parlune checks once at launch and every 24 hours. The request carries only app version and platform details.",
      "footnote",
    );
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
    await context.close();
  });

  const context = await returningUserContext(browser);
  const page = await context.newPage();
  const seen = await watch(page);
  await installFakeShell(page, "main", fakeUpdaterShell);
  await page.goto(`${origin}/`);
  await page.waitForSelector(button);
  // The page subscribes once its listener is allowed by the shell.
  await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "event:listen" && c.args.event === "parlune://update-available"));
  const fire = (payload) => page.evaluate(([e, p]) => window.__fire(e, p), [event, payload]);
  const label = () => page.textContent(button);
  const installs = () => page.evaluate(() => window.__calls.filter((c) => c.cmd === "updater_install").length);

  await check("updates: an announcement shows the button and the banner with its notes", async () => {
    await fire(update("1.2.3", "Quicker start-up."));
    await page.waitForSelector(".update-banner--available");
    expectEqual(await label(), "Update 1.2.3", "button");
    expectEqual(await page.getAttribute(button, "aria-label"), "Install Parlune 1.2.3 and restart", "name");
    expectEqual(await page.getAttribute(".update-banner", "role"), "status", "polite region");
    expectEqual(await page.textContent(".update-banner__message"), "Parlune 1.2.3 is ready. Quicker start-up.", "message");
    expectEqual(await page.textContent(".update-banner__notes"), " Quicker start-up.", "notes");
  });

  await check("updates: 'Not this version' hides the banner, the button still offers it, a newer one shows again", async () => {
    await page.click(".update-banner__actions >> text=Not this version");
    await page.waitForSelector(".update-banner", { state: "detached" });
    expectEqual(await label(), "Update 1.2.3", "button after setting aside");
    await fire(update("1.2.4"));
    await page.waitForSelector(".update-banner--available");
    expectEqual(await page.textContent(".update-banner__message"), "Parlune 1.2.4 is ready.", "message without notes");
    expectEqual(await page.$(".update-banner__notes"), null, "no notes");
  });

  await check("updates: while the install runs an announcement does not offer Install again", async () => {
    await page.click(".update-banner__actions >> text=Install and restart");
    await page.waitForSelector(".update-banner--installing");
    expectEqual(await page.textContent(".update-banner"), "Downloading and installing update…", "banner");
    await fire(update("1.2.4"));
    await fire(update("1.2.5"));
    await page.waitForTimeout(100);
    expectEqual(await label(), "Installing...", "button");
    expectEqual(await page.isDisabled(button), true, "button disabled");
    expectEqual(await page.$(".update-banner__actions"), null, "no install button in the banner");
    expectEqual(await installs(), 1, "one install");
    await page.evaluate(() => window.__pending.updater_install.answer());
    await page.waitForSelector(".update-banner--ready");
    expectEqual(await page.textContent(".update-banner__message"), "Restarting Parlune to finish the update…", "restarting");
    expectEqual(await label(), "Restarting...", "button");
    await page.click(".update-banner__close");
    await page.waitForSelector(".update-banner", { state: "detached" });
    expectEqual(await label(), "Check updates", "idle again");
  });

  await check("updates: a refused install from the top bar is an alert until dismissed; the button retries", async () => {
    await fire(update("1.2.4"));
    await page.click(".update-banner__close");
    await page.waitForSelector(".update-banner", { state: "detached" });
    await page.click(button);
    await page.waitForSelector(".update-banner--installing");
    await page.evaluate(() => window.__pending.updater_install.fail("No update is currently available."));
    await page.waitForSelector(".update-banner--error");
    expectEqual(await page.getAttribute(".update-banner", "role"), "alert", "alert region");
    expectEqual(await page.textContent(".update-banner__message"), "No update is currently available.", "message");
    expectEqual(await label(), "Retry update", "button");
    expectEqual(await page.getAttribute(button, "title"), "No update is currently available.", "tooltip");
    expectEqual(await page.getAttribute(button, "aria-label"), "Retry update check", "name");
    await page.click(".update-banner__close");
    await page.waitForSelector(".update-banner", { state: "detached" });
    expectEqual(await label(), "Check updates", "idle");
  });

  await check("updates: the texts follow the display language", async () => {
    await page.click(".nav-button[aria-label='Settings']");
    await page.click(".settings-nav button:nth-child(2)");
    await page.selectOption("select.display-language", "de");
    await page.waitForFunction((b) => document.querySelector(b)?.textContent === "Updates prüfen", button);
    await fire(update("1.2.6"));
    await page.waitForSelector(".update-banner--available");
    expectEqual(await page.textContent(".update-banner__message"), "Parlune 1.2.6 ist bereit.", "message");
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
  });
  await context.close();
}
