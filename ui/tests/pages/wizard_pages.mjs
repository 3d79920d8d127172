// Page tests of the first-run wizard. In the web preview: a fresh profile sees the wizard instead of
// the shell, a failing setup shows its error, "Skip setup" goes to the last step (no launch-at-login
// step outside the desktop), and finishing stores the first run as done. With a test-only fake shell
// (the desktop branch): the whole road from the engine choice through the download (progress,
// cancel, resume), the calibration, the shortcut test fed by shortcut events, launch at login and
// the statistics choice, to the shell.
import { installFakeShell } from "./fake_shell.mjs";

const settingsKey = "parlune-settings-v4";

function fakeDesktopShell() {
  const status = (modelId) => ({
    ready: true, binaryPath: "/x/whisper-cli", modelPath: `/m/ggml-${modelId}.bin`, modelId, modelName: modelId, backend: "cpu",
    backendLabel: "CPU optimized", accelerationStatus: "cpu-active", gpuDetected: false, gpuBackendAvailable: false,
    message: `Quiren is ready with ${modelId}.`, setupHint: "",
  });
  const row = (id, label, sizeLabel) => ({ id, label, useCase: "", speed: "", quality: "", sizeLabel, notes: "", installed: false, selected: false, path: null, sizeBytes: null });
  const tier = (modelId, realtimeFactor, withinBudget) => ({ modelId, realtimeFactor, predicted: false, downloaded: true, withinBudget });
  const answers = {
    quiren_status: { ...status(""), ready: false, message: "No local model." },
    quiren_models: [row("tiny", "Tiny", "~75 MB"), row("base", "Base", "~142 MB"), row("small", "Small", "~469 MB")],
    hardware_profile: {
      platform: "linux", arch: "x86_64", cpuCores: 6, memoryTotalBytes: 8589934592, accelerators: [], performanceClass: "cpuStrong",
      recommendedModelId: "small", recommendedProfile: "balanced", reason: "",
    },
    detect_gpu: [{ name: "Iris Xe", vramBytes: null }],
    benchmark_tier: 0.9,
    finalize_calibration: { fast: tier("base", 0.3, true), medium: tier("small", 0.9, true), slow: tier("large-v3", 3.1, false), fingerprint: "fp", benchmarkedAt: "2026-01-01T00:00:00.000Z" },
    runnable_tiers: { fast: tier("base", 0.3, true), medium: tier("small", 0.9, true), slow: tier("large-v3", 3.1, false), fingerprint: "fp", benchmarkedAt: "2026-01-01T00:00:00.000Z" },
    list_input_devices: { defaultName: "Built-in Microphone", devices: ["Built-in Microphone", "USB Headset"] },
    cancel_quiren_download: true,
    "global_shortcut:is_registered": true,
    start_native_recording: { startedAt: 1, sampleRate: 16000, deviceName: "Built-in Microphone", requestedDeviceMissing: false },
    // A WAV header is enough: the engine is faked too.
    stop_native_recording: { audioBase64: "UklGRiQAAABXQVZF", mimeType: "audio/wav", startedAt: 1, durationMs: 1500 },
    transcribe_quiren: { text: "hello from the wizard", durationMs: 300, binaryPath: "/x", modelPath: "/m", backend: "cpu", backendLabel: "CPU" },
    set_launch_at_login: "enabled",
    list_sessions: [],
  };
  window.__status = status;
  return { answers, held: ["download_quiren_model"] };
}

export async function wizardPageTests({ browser, origin, check, expectEqual, watch }) {
  const steps = (page) => page.$$eval(".wizard-steps li", (d) => d.map((x) => (x.classList.contains("on") ? `[${x.textContent}]` : x.textContent)).join(""));
  const stored = (page) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "{}"), settingsKey);
  const heading = (page) => page.textContent(".wizard-card h2");

  await check("wizard: a first start shows the wizard instead of the shell; a failed setup can be skipped", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const seen = await watch(page);
    await page.goto(`${origin}/`);
    await page.waitForSelector(".wizard-card");
    expectEqual(await page.$(".app-shell"), null, "no shell");
    expectEqual([await heading(page), await steps(page)], ["Choose your engine", "[1]234"], "first step");
    expectEqual(await page.$$eval(".wizard-actions button", (b) => b.map((x) => x.textContent)), ["Set up Local", "Set up Nimbra", "Skip setup"], "choices");
    await page.click("text=Set up Local");
    await page.waitForSelector(".hw-list");
    expectEqual(await steps(page), "1[2]34", "scan dot");
    await page.click("text=Continue →");
    await page.waitForFunction(() => document.querySelector(".wizard-card h2")?.textContent === "Recommended for your hardware");
    await page.click("text=Download & set up");
    await page.waitForSelector(".wizard-card .error");
    expectEqual(await page.textContent(".wizard-card .error"), "Quiren model download requires the desktop app runtime.", "error");
    expectEqual(await page.textContent(".wizard-actions .primary"), "Try setup again", "retry");
    await page.click("text=Skip setup");
    // Outside the desktop there is no launch-at-login step.
    await page.waitForFunction(() => document.querySelector(".wizard-card h2")?.textContent === "One last thing");
    await page.click("text=Don't share");
    await page.waitForSelector(".app-shell");
    await page.waitForFunction((key) => JSON.parse(localStorage.getItem(key) ?? "{}").onboardingCompleted === true, settingsKey);
    expectEqual((await stored(page)).anonymousUsageStatsEnabled, false, "statistics stay off");
    await page.reload();
    await page.waitForSelector(".app-shell");
    expectEqual(await page.$(".wizard-card"), null, "no wizard after a reload");
    expectEqual(seen.violations, [], "violations");
    await context.close();
  });

  await check("wizard: the choice paragraphs follow the display language; the rest stays English", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.addInitScript((key) => localStorage.setItem(key, JSON.stringify({ displayLocale: "de", nimbraLocked: true })), settingsKey);
    await page.goto(`${origin}/`);
    await page.waitForSelector(".wizard-card");
    expectEqual(await page.$$eval(".wizard-card p", (p) => p.map((x) => x.textContent)), [
      "Local transkribiert auf diesem Gerät; das Audio verlässt es nie.",
      "Nimbra lädt Aufnahmen für mehr Tempo zu Cloud-Anbietern hoch. Das ist optional und kann später hinzugefügt werden.",
    ], "paragraphs");
    expectEqual(await heading(page), "Choose your engine", "heading");
    // A locked Nimbra is not offered.
    expectEqual(await page.$$eval(".wizard-actions button", (b) => b.map((x) => x.textContent)), ["Set up Local", "Skip setup"], "choices");
    await context.close();
  });

  await check("wizard: the desktop road from the engine choice to the shell", async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const seen = await watch(page);
    await installFakeShell(page, "main", fakeDesktopShell);
    await page.goto(`${origin}/`);
    const calls = (cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
    const fire = (event, payload) => page.evaluate(([e, p]) => window.__fire(e, p), [event, payload]);
    const settle = (cmd, how, value) => page.evaluate(([c, h, v]) => window.__pending[c][h](v), [cmd, how, value]);
    const waitCalls = (cmd, n) => page.waitForFunction(([c, k]) => window.__calls.filter((x) => x.cmd === c).length >= k, [cmd, n]);
    const message = () => page.textContent(".hotkey-test-msg");

    await page.click("text=Set up Local");
    await page.waitForSelector(".hw-list");
    expectEqual(await page.$$eval(".hw-list li", (l) => l.map((x) => x.textContent)), ["CPU · 6 cores", "RAM · 8 GB", "GPU · Iris Xe"], "scan");
    expectEqual((await calls("global_shortcut:register")).length, 0, "no shortcut registered during the first run");
    await page.click("text=Continue →");
    await page.waitForFunction(() => document.querySelector(".wizard-card p")?.textContent.includes("~469 MB"));
    expectEqual(await page.textContent(".wizard-card p"), "Recommended: Small · ~469 MB — best balance for your hardware.", "recommendation");

    // A download that the user cancels is paused and resumed by the next attempt.
    await page.click("text=Download & set up");
    await waitCalls("download_quiren_model", 1);
    await fire("quiren-download-progress", { modelId: "small", receivedBytes: 1048576, totalBytes: 4194304, source: "mirror" });
    await page.waitForSelector(".download-progress");
    expectEqual(await page.textContent(".wizard-actions .primary"), "Downloading model...", "working label");
    await page.click(".download-progress button");
    await page.waitForFunction(() => document.querySelector(".download-progress button")?.textContent === "Cancelling…");
    expectEqual(await calls("cancel_quiren_download"), [{ modelId: "small" }], "cancel");
    await fire("quiren-download-cancelled", { modelId: "small" });
    await settle("download_quiren_model", "answer", { ready: false, modelId: "", message: "No local model." });
    await page.waitForSelector("text=Download paused — you can resume anytime.");
    await page.click("text=Resume download");
    await waitCalls("download_quiren_model", 2);
    await fire("quiren-download-done", { modelId: "small" });
    await page.evaluate(() => window.__pending.download_quiren_model.answer(window.__status("small")));
    await page.waitForFunction(() => document.querySelector(".wizard-card h2")?.textContent === "Ready");
    expectEqual(await calls("finalize_calibration"), [{ measuredMediumRtf: 0.9, mediumModelId: "small" }], "calibrated as medium");
    expectEqual(await page.textContent(".ready-summary"), "Your computer can run Medium smoothly. Fast is also available. Quality may run slowly on this hardware.", "summary");
    await page.click("text=Continue →");

    // The shortcut test: registered by the wizard itself, a press starts, the next press stops.
    await page.waitForFunction(() => document.querySelector(".wizard-card h2")?.textContent === "Set your dictation hotkey");
    await page.waitForFunction(() => document.querySelectorAll(".hotkey-mode select").length === 2);
    const microphones = await page.evaluate(() => [...document.querySelectorAll(".hotkey-mode select")[1].options].map((o) => o.textContent));
    expectEqual(microphones, ["System default (Built-in Microphone)", "Built-in Microphone", "USB Headset"], "microphones");
    // Written as the desktop the pages run on (Linux here) writes it.
    expectEqual(await page.textContent(".hotkey-current"), "Ctrl+Shift+Space", "shortcut shown");
    await page.click("text=Test hotkey");
    await page.waitForFunction(() => document.querySelector(".hotkey-test-msg")?.textContent.startsWith("Press"));
    expectEqual(await message(), "Press Ctrl+Shift+Space to start, then press again to stop.", "waiting");
    const press = () =>
      page.evaluate(() => {
        const { channel } = window.__calls.findLast((c) => c.cmd === "global_shortcut:register").args;
        window.__fire("shell://global-shortcut", { channel, shortcut: "CommandOrControl+Shift+Space", id: 1, state: "Pressed" });
      });
    await press();
    await page.waitForFunction(() => document.querySelector(".hotkey-test-msg")?.textContent.startsWith("Recording."));
    await press();
    await page.waitForSelector(".hotkey-test-msg.success");
    expectEqual(await message(), 'Your hotkey works and Local recognized your words. Review the result below. — "Hello from the wizard."', "passed");
    const transcribed = (await calls("transcribe_quiren"))[0];
    expectEqual([transcribed.modelId, transcribed.language, transcribed.profile], ["small", "auto", "fast"], "on-device request");
    expectEqual((await calls("start_native_recording"))[0], { deviceName: null }, "default microphone");
    await page.click("text=Continue →");
    await page.waitForFunction(() => document.querySelector(".wizard-card h2")?.textContent === "Start Parlune at login?");
    expectEqual((await calls("global_shortcut:unregister")).at(-1), { shortcuts: ["CommandOrControl+Shift+Space"] }, "released");

    await page.click("text=Start at login");
    expectEqual((await stored(page)).launchAtLoginPending, true, "pending choice");
    await page.click('.wizard-actions >> text="Share"');
    await page.waitForSelector(".app-shell");
    // The shell applies the pending choice and registers the shortcuts now that the first run is done.
    await waitCalls("set_launch_at_login", 1);
    await page.waitForFunction(() => window.__calls.some((c) => c.cmd === "global_shortcut:register" && c.args.shortcuts.includes("CommandOrControl+Shift+V")));
    const record = await stored(page);
    expectEqual([record.onboardingCompleted, record.anonymousUsageStatsEnabled], [true, true], "stored");
    expectEqual(seen.violations, [], "violations");
    await context.close();
  });
}
