import { describe, expect, it } from "vitest";
import type { HardwareProfile, QuirenStatus, RunnableTiers } from "../../../src/bridge/native_types";
import { previewCalibratedTiers, previewModels } from "../../../src/bridge/preview_values";
import type { DownloadPhase } from "../../../src/models/download_progress";
import {
  cancelDownload,
  finishWizard,
  loadModelList,
  runSetup,
  scanHardware,
  type WizardCommands,
  type WizardContext,
} from "../../../src/onboarding/wizard_operations";
import { initialWizardState, reduceWizard, type WizardState } from "../../../src/onboarding/wizard_state";

const profile = { platform: "linux", cpuCores: 4, recommendedModelId: "small", reason: "" } as HardwareProfile;
const status = { ready: true, modelId: "small" } as QuirenStatus;

function harness(state: Partial<WizardState>, commands: Partial<WizardCommands>) {
  const log: string[] = [];
  const events: Array<[string, unknown]> = [];
  const h = { state: { ...initialWizardState, ...state }, live: true, phase: "idle" as DownloadPhase };
  const ctx: WizardContext = {
    commands: {
      hardwareProfile: async () => profile,
      detectGpu: async () => [],
      quirenModels: async () => previewModels(),
      downloadQuirenModel: async (id) => (log.push(`download ${id}`), status),
      cancelQuirenDownload: async (id) => (log.push(`cancel ${id}`), true),
      benchmarkTier: async (id) => (log.push(`benchmark ${id}`), 0.8),
      finalizeCalibration: async (rtf, id) => (log.push(`finalize ${rtf} ${id}`), previewCalibratedTiers(rtf)),
      ...commands,
    },
    state: () => h.state,
    dispatch: (action) => (h.state = reduceWizard(h.state, action, true)),
    live: () => h.live,
    usage: (event, fields) => events.push([event, fields]),
    downloadPhase: () => h.phase,
  };
  return { h, ctx, log, events };
}

describe("scan", () => {
  it("stores the profile and an empty GPU list when the GPU probe fails", async () => {
    const { h, ctx } = harness({ step: "scan" }, { detectGpu: () => Promise.reject(new Error("no pci")) });
    await scanHardware(ctx);
    expect([h.state.profile, h.state.gpus, h.state.error]).toEqual([profile, [], ""]);
  });

  it.each([
    [new Error("Probe failed: /proc unreadable"), "Probe failed: /proc unreadable"],
    [new Error(""), "Hardware scan failed"],
  ])("a failed probe shows %s", async (error, text) => {
    const { h, ctx } = harness({ step: "scan" }, { hardwareProfile: () => Promise.reject(error) });
    await scanHardware(ctx);
    expect([h.state.profile, h.state.error]).toEqual([null, text]);
  });

  it("an answer after the user skipped on is dropped", async () => {
    const { h, ctx } = harness({ step: "scan" }, {});
    const scan = scanHardware(ctx);
    ctx.dispatch({ type: "skip" });
    await scan;
    expect(h.state.profile).toBe(null);
  });
});

it("a failed catalogue read leaves a note and setup still runs with the recommended id", async () => {
  const { h, ctx, log } = harness({ step: "pick", profile }, { quirenModels: () => Promise.reject(new Error("Catalogue unreadable.")) });
  await loadModelList(ctx);
  expect(h.state.modelNote).toBe("Model details are unavailable. Catalogue unreadable. Setup can continue with the recommended model id.");
  await runSetup(ctx);
  expect(log[0]).toBe("download small");
});

describe("setup", () => {
  it("downloads, calibrates the model as the medium tier, and reports each stage", async () => {
    const { h, ctx, log, events } = harness({ step: "pick", profile }, {});
    await runSetup(ctx);
    expect(log).toEqual(["download small", "benchmark small", "finalize 0.8 small"]);
    expect(events).toEqual([
      ["model_download_started", { modelId: "small" }],
      ["model_download_completed", { modelId: "small" }],
      ["benchmark_completed", { modelId: "small" }],
    ]);
    expect(h.state).toMatchObject({ step: "done", downloadedModelId: "small", engineStatus: status, working: false, progressModelId: null });
    expect(h.state.tiers?.medium.realtimeFactor).toBe(0.8);
  });

  it("does nothing without a profile", async () => {
    const { h, ctx, log } = harness({ step: "pick" }, {});
    await runSetup(ctx);
    expect([log, h.state.working]).toEqual([[], false]);
  });

  it("a failure folds its details, offers the smaller model and returns to the pick step", async () => {
    const models = previewModels();
    const { h, ctx, events } = harness(
      { step: "pick", profile, models },
      { downloadQuirenModel: () => Promise.reject(new Error("Download failed.\nDetails: HTTP 503")) },
    );
    await runSetup(ctx);
    expect(h.state).toMatchObject({ step: "pick", error: "Download failed.", errorDetail: "HTTP 503", working: false });
    expect(h.state.smallerModel?.id).toBe(models[models.findIndex((m) => m.id === "small") - 1].id);
    expect(events.at(-1)).toEqual(["model_download_failed", { modelId: "small", errorCode: "model_download_failed" }]);
  });

  it("a calibration failure is a setup failure too", async () => {
    const { h, ctx } = harness({ step: "pick", profile }, { benchmarkTier: () => Promise.reject(new Error("")) });
    await runSetup(ctx);
    expect([h.state.step, h.state.error]).toEqual(["pick", "Setup failed"]);
  });

  it("a cancelled download is paused and resumed by the next attempt", async () => {
    let finish: (s: QuirenStatus) => void = () => {};
    const { h, ctx, log } = harness({ step: "pick", profile }, {
      downloadQuirenModel: (id) => {
        log.push(`download ${id}`);
        return new Promise((resolve) => (finish = resolve));
      },
    });
    const setup = runSetup(ctx, "base");
    cancelDownload(ctx);
    h.phase = "cancelled";
    finish({ ...status, ready: false });
    await setup;
    expect(h.state).toMatchObject({ step: "pick", pausedModelId: "base", working: false, cancelling: true });
    expect(log).toEqual(["download base", "cancel base"]);
    const again = runSetup(ctx);
    expect(log.at(-1)).toBe("download base");
    expect(h.state.pausedModelId).toBe(null);
    h.phase = "done";
    finish(status);
    await again;
    expect(h.state.step).toBe("done");
  });

  it("a cancel that came too late does not pause a finished download", async () => {
    let finish: (s: QuirenStatus) => void = () => {};
    const { h, ctx } = harness({ step: "pick", profile }, { downloadQuirenModel: () => new Promise((resolve) => (finish = resolve)) });
    const setup = runSetup(ctx);
    cancelDownload(ctx);
    h.phase = "done";
    finish(status);
    await setup;
    expect(h.state.step).toBe("done");
  });

  it("stops quietly when the wizard went away", async () => {
    const { h, ctx, log } = harness({ step: "pick", profile }, {});
    ctx.commands.downloadQuirenModel = async () => {
      h.live = false;
      return status;
    };
    await runSetup(ctx);
    expect([log, h.state.step, h.state.working]).toEqual([[], "pick", true]);
  });
});

describe("finish", () => {
  const tiers = previewCalibratedTiers(0.8) as RunnableTiers;
  it.each([
    ["shared after a full setup", true, { tiers, downloadedModelId: "small" }, [
      "stats true", "onboarding_started", "onboarding_completed", "model_download_started", "model_download_completed", "benchmark_completed", "complete",
    ]],
    ["shared after a skipped setup", true, {}, ["stats true", "onboarding_started", "complete"]],
    ["shared after a download whose calibration failed", true, { downloadedModelId: "small" }, [
      "stats true", "onboarding_started", "model_download_started", "model_download_completed", "complete",
    ]],
    ["not shared", false, { tiers, downloadedModelId: "small" }, ["stats false", "complete"]],
  ])("%s", async (_name, share, patch, expected) => {
    const log: string[] = [];
    await finishWizard({ ...initialWizardState, step: "share", ...patch }, share, {
      setUsageStats: async (on) => void log.push(`stats ${on}`),
      emit: (event) => log.push(event),
      complete: () => log.push("complete"),
    });
    expect(log).toEqual(expected);
  });

  it("hands over the engine status and tiers, and completes even when the switch fails", async () => {
    const handed: unknown[] = [];
    await finishWizard({ ...initialWizardState, engineStatus: status, tiers }, false, {
      setUsageStats: () => Promise.reject(new Error("storage full")),
      emit: () => {},
      complete: (s, t) => handed.push(s, t),
    });
    expect(handed).toEqual([status, tiers]);
  });
});
