import { describe, expect, it } from "vitest";
import type { HardwareProfile, QuirenStatus, RunnableTiers } from "../../../src/bridge/native_types";
import { previewModels } from "../../../src/bridge/preview_values";
import {
  initialWizardState,
  litDot,
  reduceWizard,
  type WizardAction,
  type WizardState,
  type WizardStep,
} from "../../../src/onboarding/wizard_state";

const at = (step: WizardStep, patch: Partial<WizardState> = {}): WizardState => ({ ...initialWizardState, step, ...patch });
const profile = { cpuCores: 8, recommendedModelId: "small" } as HardwareProfile;

describe("step transitions", () => {
  // [from, action, desktop runtime (login step exists), to]
  it.each([
    ["choose", { type: "setUpLocal" }, true, "scan"],
    ["choose", { type: "skip" }, true, "login"],
    ["choose", { type: "skip" }, false, "share"],
    ["scan", { type: "skip" }, true, "login"],
    ["scan", { type: "skip" }, false, "share"],
    ["pick", { type: "skip" }, true, "login"],
    ["pick", { type: "skip" }, false, "share"],
    ["scan", { type: "continue" }, true, "pick"],
    ["done", { type: "continue" }, true, "hotkey"],
    ["hotkey", { type: "continue" }, true, "login"],
    ["hotkey", { type: "continue" }, false, "share"],
    ["login", { type: "continue" }, true, "share"],
    ["pick", { type: "downloadPaused", modelId: "small" }, true, "pick"],
    ["pick", { type: "downloaded", modelId: "small", status: {} as QuirenStatus }, true, "calibrate"],
    ["calibrate", { type: "calibrated", tiers: {} as RunnableTiers }, true, "done"],
    ["calibrate", { type: "setupFailed", error: "x", detail: null, smallerModel: null }, true, "pick"],
  ] as [WizardStep, WizardAction, boolean, WizardStep][])("%s + %j (desktop %s) -> %s", (from, action, desktop, to) => {
    expect(reduceWizard(at(from), action, desktop).step).toBe(to);
  });

  it("choosing Local clears an earlier error", () => {
    expect(reduceWizard(at("choose", { error: "Hardware scan failed" }), { type: "setUpLocal" }, true).error).toBe("");
  });

  it("entering the shortcut step starts the test afresh", () => {
    const state = reduceWizard(at("done", { testPhase: "timeout", testTranscript: "old" }), { type: "continue" }, true);
    expect([state.step, state.testPhase, state.testTranscript]).toEqual(["hotkey", "idle", ""]);
  });
});

describe("setup state", () => {
  it("a start clears the last failure and pause and follows the model", () => {
    const failed = at("pick", { profile, error: "Network down", errorDetail: "curl 7", smallerModel: previewModels()[0], pausedModelId: "small", cancelling: true, cancelRequested: true });
    const state = reduceWizard(failed, { type: "setupStarted", modelId: "small" }, true);
    expect(state).toMatchObject({
      working: true, error: "", errorDetail: null, smallerModel: null, pausedModelId: null,
      workingLabel: "Downloading model...", progressModelId: "small", cancelRequested: false, cancelling: false,
    });
  });

  it("a download hands over to the calibration label; the end clears the working state", () => {
    let state = reduceWizard(at("pick", { working: true, progressModelId: "small" }), { type: "downloaded", modelId: "small", status: { ready: true } as QuirenStatus }, true);
    expect([state.workingLabel, state.downloadedModelId, state.engineStatus?.ready]).toEqual(["Running quick calibration...", "small", true]);
    state = reduceWizard(state, { type: "setupEnded" }, true);
    expect([state.working, state.workingLabel, state.progressModelId]).toEqual([false, "", null]);
  });

  it("a cancel counts only while a download is followed", () => {
    expect(reduceWizard(at("pick"), { type: "cancelRequested" }, true).cancelling).toBe(false);
    const state = reduceWizard(at("pick", { progressModelId: "small" }), { type: "cancelRequested" }, true);
    expect([state.cancelRequested, state.cancelling]).toEqual([true, true]);
  });
});

describe("step dots", () => {
  it.each([
    ["choose", 1], ["scan", 2], ["pick", 3], ["calibrate", 4], ["done", 4], ["hotkey", 4], ["login", 4], ["share", 4],
  ] as [WizardStep, number][])("%s lights dot %i", (step, dot) => expect(litDot(step)).toBe(dot));
});
