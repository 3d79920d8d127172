// Page tests of the model manager with a test-only fake shell: the confirmations, a tier download
// fed by download events (bar, sizes, backup source, cancel), and the smaller-model offer after a
// failed download. Commands are recorded; a download answers only when the test settles it.
import { installFakeShell } from "./fake_shell.mjs";
import { returningUserContext } from "./returning_user.mjs";

function fakeShell() {
  const status = (modelId) => ({
    ready: true, binaryPath: "/x/whisper-cli", modelPath: `/m/ggml-${modelId}.bin`, modelId, modelName: modelId, backend: "cpu",
    backendLabel: "CPU optimized", accelerationStatus: "cpu-active", gpuDetected: false, gpuBackendAvailable: false,
    message: `Quiren is ready with ${modelId}.`, setupHint: "",
  });
  const row = (id, label, sizeLabel, installed) => ({ id, label, useCase: "", speed: "", quality: "", sizeLabel, notes: "", installed, selected: id === "small", path: null, sizeBytes: null });
  const models = [
    row("tiny", "Tiny", "~75 MB", false), row("base", "Base", "~142 MB", false), row("small", "Small", "~469 MB", true),
    row("medium-q5_0", "Medium Q5", "~540 MB", false), row("large-v3-turbo-q5_0", "Large v3 Turbo Q5", "~600 MB", false),
    row("large-v3-turbo", "Large v3 Turbo", "~1.6 GB", false), row("large-v3", "Large v3", "~3.1 GB", false),
  ];
  const tier = (modelId, realtimeFactor, downloaded, withinBudget) => ({ modelId, realtimeFactor, predicted: true, downloaded, withinBudget });
  const answers = {
    quiren_status: status("small"),
    quiren_models: models,
    hardware_profile: { platform: "linux", arch: "x86_64", cpuCores: 8, memoryTotalBytes: 17179869184, accelerators: [], performanceClass: "cpuStrong", recommendedModelId: "small", recommendedProfile: "balanced", reason: "" },
    runnable_tiers: { fast: tier("base", 0.4, false, true), medium: tier("small", 1.2, true, true), slow: tier("large-v3", 2.25, false, false), fingerprint: "fp", benchmarkedAt: "2026-01-01T00:00:00.000Z" },
    delete_quiren_model: { ...status("small"), ready: false, modelId: "", message: "No local model." },
    cancel_quiren_download: true,
    import_quiren_model: status("base"),
    list_sessions: [],
  };
  window.__status = status;
  // Other parts of the page listen to events too; only the download view's own subscriptions count.
  window.__progressListens = () => window.__calls.filter((c) => c.cmd === "event:listen" && c.args.event === "quiren-download-progress").length;
  return { answers, held: ["download_quiren_model"] };
}

export async function modelManagerPageTests({ browser, origin, check, expectEqual, watch }) {
  const context = await returningUserContext(browser);
  const page = await context.newPage();
  const seen = await watch(page);
  await installFakeShell(page, "main", fakeShell);
  await page.goto(`${origin}/`);
  await page.click(".nav-button[aria-label='Settings']");
  await page.waitForSelector(".model-manager .tier-card-row");
  const calls = (cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
  const fire = (event, payload) => page.evaluate(([e, p]) => window.__fire(e, p), [event, payload]);
  const banner = () => page.textContent(".status-banner");
  const tierCard = (name) => page.locator(`.tier-card-row button[aria-label^='${name} tier']`);

  await check("model manager: tier cards carry their names, models and badges", async () => {
    await page.waitForFunction(() => document.querySelector(".recommend-card-summary")?.textContent.includes("cores"));
    expectEqual(await page.textContent(".recommend-card-summary"), "Small · 8 cores · 16 GB RAM", "summary");
    const names = await page.$$eval(".tier-card-row .tier-card", (b) => b.map((x) => x.getAttribute("aria-label")));
    expectEqual(names, ["Fast tier — Quicker · may sacrifice quality", "Medium tier — Recommended", "Quality tier — Most accurate · may take longer"], "names");
    expectEqual(await tierCard("Medium").getAttribute("aria-pressed"), "true", "medium active");
    expectEqual(await tierCard("Medium").locator(".tier-assignment").textContent(), "Small · ~469 MB", "medium model");
    expectEqual(await tierCard("Fast").locator(".download-hint").textContent(), "↓ Download", "fast hint");
    expectEqual(await tierCard("Quality").locator(".warning-hint").textContent(), "⚠ may be slow", "slow hint");
  });

  await check("model manager: the active tier does nothing; a slow tier asks first, and Cancel drops it", async () => {
    await tierCard("Medium").click();
    expectEqual(await page.$$eval(".inline-confirm", (e) => e.length), 0, "no question for the active tier");
    await tierCard("Quality").press("Enter");
    expectEqual(await page.textContent(".inline-confirm strong"), "Quality may run slowly", "title");
    expectEqual(await page.textContent(".inline-confirm p"), "large-v3 could take roughly 2.3× realtime on your hardware. 30 seconds of audio may take 68 seconds or more. Continue?", "body");
    await page.click(".inline-confirm >> text=Cancel");
    expectEqual(await page.$$eval(".inline-confirm", (e) => e.length), 0, "dropped");
    expectEqual((await calls("download_quiren_model")).length, 0, "no download");
  });

  await check("model manager: deleting a model asks, then deletes and reports it", async () => {
    await page.click(".advanced summary");
    await page.click(".model-catalog [aria-label='Small'] >> text=Delete");
    expectEqual(await page.textContent(".inline-confirm strong"), "Delete Small?", "title");
    expectEqual(await page.textContent(".inline-confirm p"), "This removes the local model file from this computer. You can download or import it again later.", "body");
    await page.click(".inline-confirm-actions >> text=Delete");
    await page.waitForFunction(() => document.querySelector(".status-banner")?.textContent === "Local model deleted.");
    expectEqual(await calls("delete_quiren_model"), [{ modelId: "small" }], "delete call");
  });

  await check("model manager: a tier download shows its progress and a cancel restores the tier", async () => {
    await tierCard("Fast").click();
    expectEqual(await page.textContent(".inline-confirm strong"), "Download Fast?", "title");
    expectEqual(await page.textContent(".inline-confirm p"), "This tier needs base (~142 MB). Download and switch?", "body");
    await page.click(".inline-confirm-actions >> text=Download");
    await page.waitForSelector(".model-download-progress");
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4")).selectedTier === "fast");
    expectEqual(await page.textContent(".model-download-progress p"), "Downloading Base…", "heading");
    expectEqual(await page.$$eval(".tier-card-row .tier-card", (b) => b.map((x) => x.disabled)), [true, true, true], "cards disabled");
    expectEqual(await page.textContent(".tier-choice-note"), "Tiers can be changed again when the download of Base has ended.", "why disabled");
    await page.waitForFunction(() => window.__progressListens() >= 1);
    await fire("quiren-download-progress", { modelId: "base", receivedBytes: 52428800, source: "mirror", totalBytes: 104857600 });
    await page.waitForFunction(() => document.querySelector(".download-progress span")?.textContent === "50 MB / 100 MB");
    expectEqual(await page.$eval(".download-progress progress", (p) => [p.value, p.max]), [52428800, 104857600], "bar");
    await fire("quiren-download-progress", { modelId: "other", receivedBytes: 1, source: "mirror", totalBytes: 2 });
    await fire("quiren-download-progress", { modelId: "base", receivedBytes: 73400320, source: "upstream", totalBytes: 104857600 });
    // A loaded machine may take five seconds to get here, and then a remaining time joins the line.
    await page.waitForFunction(() => /^70 MB \/ 100 MB( · .+)? via backup server$/.test(document.querySelector(".download-progress span")?.textContent));
    await page.click("text=Cancel download");
    expectEqual(await page.textContent(".download-progress button"), "Cancelling…", "cancelling");
    expectEqual(await page.$eval(".download-progress button", (b) => b.disabled), true, "pressed once");
    expectEqual(await calls("cancel_quiren_download"), [{ modelId: "base" }], "cancel call");
    await fire("quiren-download-cancelled", { modelId: "base" });
    await page.evaluate(() => window.__pending.download_quiren_model.answer(window.__status("small")));
    await page.waitForFunction(() => document.querySelector(".status-banner")?.textContent.startsWith("Download paused"));
    expectEqual(await banner(), "Download paused — resume it anytime from the model list.", "paused");
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4")).selectedTier === "medium");
    expectEqual(await page.$$eval(".model-download-progress, .tier-choice-note", (e) => e.length), 0, "panel and note gone");
    expectEqual((await calls("select_quiren_model")).length, 0, "nothing selected");
  });

  await check("model manager: an unknown total gives an indeterminate bar, and a failure offers the smaller model", async () => {
    await page.click(".model-catalog [aria-label='Large v3 Turbo'] >> text=Download");
    await page.waitForSelector(".model-download-progress");
    await page.waitForFunction(() => window.__progressListens() >= 2);
    await fire("quiren-download-progress", { modelId: "large-v3-turbo", receivedBytes: 1610612736, source: "mirror", totalBytes: 0 });
    await page.waitForFunction(() => document.querySelector(".download-progress span")?.textContent === "1.5 GB");
    expectEqual(await page.$eval(".download-progress progress", (p) => p.hasAttribute("value")), false, "indeterminate");
    await fire("quiren-download-failed", { message: "Download failed: connection reset", modelId: "large-v3-turbo" });
    await page.evaluate(() => window.__pending.download_quiren_model.fail("Download failed: connection reset"));
    await page.waitForSelector(".download-downgrade-card");
    expectEqual(await banner(), "Download failed: connection reset", "failure text");
    expectEqual(await page.textContent(".download-downgrade-card p"), "Network trouble? Try the smaller Large v3 Turbo Q5 (~600 MB) instead.", "offer");
    await page.click("text=Download Large v3 Turbo Q5");
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "download_quiren_model" && c.args.modelId === "large-v3-turbo-q5_0"));
    expectEqual(await page.$$eval(".download-downgrade-card", (e) => e.length), 0, "offer gone");
    await page.evaluate(() => window.__pending.download_quiren_model.answer(window.__status("large-v3-turbo-q5_0")));
    await page.waitForFunction(() => document.querySelector(".status-banner")?.textContent === "Local model downloaded and selected.");
  });

  await check("model manager: a blank import path keeps Import disabled; a path imports", async () => {
    await page.fill("input[aria-label='Model file path']", "   ");
    expectEqual(await page.$eval(".model-import-row button", (b) => b.disabled), true, "blank");
    await page.selectOption("select[aria-label='Model to import']", "base");
    await page.fill("input[aria-label='Model file path']", " /tmp/ggml-base.bin ");
    await page.click(".model-import-row button");
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "import_quiren_model"));
    expectEqual(await calls("import_quiren_model"), [{ modelId: "base", sourcePath: "/tmp/ggml-base.bin" }], "import call");
    await page.waitForFunction(() => document.querySelector(".status-banner")?.textContent === "Local model imported and selected.");
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4")).selectedTier === "fast");
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
  });
  await context.close();
}
