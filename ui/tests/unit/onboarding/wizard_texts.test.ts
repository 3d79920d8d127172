import { describe, expect, it } from "vitest";
import type { HardwareProfile, RunnableTiers, TierAssignment } from "../../../src/bridge/native_types";
import { previewModels } from "../../../src/bridge/preview_values";
import type { TestPhase } from "../../../src/onboarding/wizard_state";
import {
  hotkeyTestMessage,
  microphoneOptions,
  modelListNote,
  primaryLabel,
  readySummary,
  recommendation,
  scanLines,
  splitErrorDetails,
} from "../../../src/onboarding/wizard_texts";
import { en } from "../../../src/texts/texts_en";

const profile = (patch: Partial<HardwareProfile> = {}): HardwareProfile => ({
  platform: "linux", arch: "x86_64", cpuCores: 8, memoryTotalBytes: 17179869184, accelerators: [],
  performanceClass: "cpuStrong", recommendedModelId: "small", recommendedProfile: "balanced", reason: "", ...patch,
});

describe("scan lines", () => {
  it.each([
    [profile(), [{ name: "Radeon 780M", vramBytes: null }], ["CPU · 8 cores", "RAM · 16 GB", "GPU · Radeon 780M"]],
    [profile({ memoryTotalBytes: null, cpuCores: 2 }), [], ["CPU · 2 cores", "RAM · Unknown", "GPU · Not detected"]],
    [profile({ memoryTotalBytes: 8.6e9 }), [{ name: "", vramBytes: 0 }], ["CPU · 8 cores", "RAM · 8 GB", "GPU · Unknown"]],
  ])("%#", (p, gpus, lines) => expect(scanLines(p, gpus)).toEqual(lines));
});

describe("recommendation", () => {
  it.each([
    [profile(), previewModels(), { label: "Small", size: " · ~469 MB", reason: " — best balance for your hardware." }],
    [profile({ reason: "8 cores, no GPU." }), [], { label: "small", size: "", reason: " — 8 cores, no GPU." }],
  ])("%#", (p, models, expected) => expect(recommendation(p, models)).toEqual(expected));
});

describe("setup errors", () => {
  it.each([
    ["Download failed.\nDetails: HTTP 503 from mirror", "Download failed.", "HTTP 503 from mirror"],
    ["Download failed.", "Download failed.", null],
    ["Line one\nline two", "Line one\nline two", null],
  ])("%j", (text, error, detail) => expect(splitErrorDetails(text)).toEqual({ error, detail }));

  it.each([
    ["", "Model details are unavailable. Setup can continue with the recommended model id."],
    ["Catalogue unreadable.", "Model details are unavailable. Catalogue unreadable. Setup can continue with the recommended model id."],
  ])("model note for %j", (failure, note) => expect(modelListNote(failure)).toBe(note));

  it.each([
    [{ working: true, workingLabel: "Downloading model...", error: "", pausedModelId: null }, "Downloading model..."],
    [{ working: true, workingLabel: "", error: "", pausedModelId: null }, "Working..."],
    [{ working: false, workingLabel: "", error: "Failed", pausedModelId: "small" }, "Try setup again"],
    [{ working: false, workingLabel: "", error: "", pausedModelId: "small" }, "Resume download"],
    [{ working: false, workingLabel: "", error: "", pausedModelId: null }, "Download & set up"],
  ])("primary button %#", (state, label) => expect(primaryLabel(state)).toBe(label));
});

describe("ready summary", () => {
  const tier = (withinBudget: boolean): TierAssignment => ({ modelId: "m", realtimeFactor: 1, predicted: false, downloaded: true, withinBudget });
  const tiers = (fast: boolean, medium: boolean, slow: boolean): RunnableTiers => ({
    fast: tier(fast), medium: tier(medium), slow: tier(slow), fingerprint: "", benchmarkedAt: "",
  });
  const text = (t: RunnableTiers) => {
    const s = readySummary(t);
    return s.before + s.bold + s.after;
  };
  it.each([
    [tiers(true, true, false), "Your computer can run Medium smoothly. Fast is also available. Quality may run slowly on this hardware."],
    [tiers(true, true, true), "Your computer can run Medium smoothly. Fast and Quality are also available."],
    [tiers(false, false, false), "Your recommended Medium tier is ready, but it may run slowly. Other tiers may run slowly on this hardware. Quality may run slowly on this hardware."],
    [tiers(false, true, true), "Your computer can run Medium smoothly. Quality is also available."],
  ])("%#", (t, expected) => expect(text(t)).toBe(expected));
});

describe("shortcut test status line", () => {
  const s = "CommandOrControl+Shift+Space";
  const r = "It may be used by another app or the system. Try a different shortcut.";
  it.each([
    ["idle", "toggle", null],
    ["rebinding", "toggle", null],
    ["arming", "toggle", ["waiting", "Getting your shortcut ready…"]],
    ["waiting", "toggle", ["waiting", "Press Cmd/Ctrl+Shift+Space to start, then press again to stop."]],
    ["waiting", "hold", ["waiting", "Hold Cmd/Ctrl+Shift+Space and speak, then release to stop."]],
    ["recording", "toggle", ["waiting", "Recording. Say a short sentence, then press Cmd/Ctrl+Shift+Space again to stop. This test stops after 30 seconds at most."]],
    ["recording", "hold", ["waiting", "Recording. Say a short sentence, then release the shortcut to stop. This test stops after 30 seconds at most."]],
    ["passed", "toggle", ["success", "Your hotkey works and Local recognized your words. Review the result below."]],
    ["no-speech", "hold", ["error", "The shortcut worked, but Parlune heard no words. Check that your microphone is selected and not muted, then say a short sentence and try again."]],
    ["unavailable", "toggle", ["error", `Cmd/Ctrl+Shift+Space could not be reserved. ${r}`]],
    ["timeout", "toggle", ["error", `Parlune did not react to Cmd/Ctrl+Shift+Space. ${r}`]],
  ] as [TestPhase, "toggle" | "hold", [string, string] | null][])("%s (%s)", (phase, mode, expected) => {
    const message = hotkeyTestMessage(phase, s, mode);
    expect(message ? [message.tone, message.text] : null).toEqual(expected);
  });
});

describe("microphone choice", () => {
  it.each([
    [{ defaultName: "Built-in", devices: ["Built-in", "USB Mic"] }, null, ["System default (Built-in)", "Built-in", "USB Mic"]],
    [{ defaultName: null, devices: ["USB Mic"] }, "Headset", ["System default", "USB Mic", "Headset (not connected)"]],
    [{ defaultName: null, devices: ["USB Mic"] }, "USB Mic", ["System default", "USB Mic"]],
  ])("%#", (devices, chosen, labels) => expect(microphoneOptions(devices, chosen, en.microphone).map((o) => o.label)).toEqual(labels));
});
