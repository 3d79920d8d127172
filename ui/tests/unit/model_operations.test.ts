import { describe, expect, it, vi } from "vitest";
import { isValidAnalyticsPayload } from "../../src/analytics/analytics_schema";
import type { ModelCatalogEntry, QuirenStatus, RunnableTiers } from "../../src/bridge/native_types";
import { previewModels, previewStatus } from "../../src/bridge/preview_values";
import {
  importLocalModel,
  rerunCalibration,
  runModelAction,
  switchTier,
  tierChoiceBlockedReason,
  type ModelCommands,
  type ModelContext,
  type RerunStatus,
} from "../../src/models/model_operations";
import type { TierId } from "../../src/models/tiers";
import { fakeAnalytics, settle } from "./analytics/fake_analytics";

const now = new Date("2026-04-02T08:00:00.000Z");
const status = (modelId: string, ready = true): QuirenStatus => ({ ...previewStatus, ready, modelId, modelName: modelId, message: "" });
const catalogue = (installed: string[], selected = ""): ModelCatalogEntry[] =>
  previewModels().map((m) => ({ ...m, installed: installed.includes(m.id), selected: m.id === selected }));
const tiersWith = (downloaded: string[]): RunnableTiers => {
  const a = (modelId: string, factor: number) => ({ modelId, realtimeFactor: factor, predicted: true, downloaded: downloaded.includes(modelId), withinBudget: factor <= 2 });
  return { fast: a("base", 0.4), medium: a("small", 1.2), slow: a("large-v3", 5), fingerprint: "fp", benchmarkedAt: "2026-01-01T00:00:00.000Z" };
};

// A shell holding its state in plain fields, and commands recorded as they are called.
function harness(
  options: { installed?: string[]; current?: string; tiers?: RunnableTiers; desktop?: boolean; commands?: Partial<ModelCommands>; usage?: ModelContext["usage"] } = {},
) {
  const installed = options.installed ?? ["tiny"];
  const state = {
    status: status(options.current ?? "tiny"),
    models: catalogue(installed, options.current ?? "tiny"),
    tiers: options.tiers ?? tiersWith(installed),
    // benchmark.json on the native side
    stored: null as RunnableTiers | null,
    selectedTier: "medium" as TierId,
    operations: [] as string[],
    messages: [] as string[],
    rerun: ["idle", ""] as [RerunStatus, string],
    usage: [] as string[],
  };
  const commands: ModelCommands = {
    quirenStatus: vi.fn(async () => state.status),
    quirenModels: vi.fn(async () => catalogue(installed, state.status.modelId)),
    hardwareProfile: vi.fn(),
    selectQuirenModel: vi.fn(async (id: string) => status(id)),
    downloadQuirenModel: vi.fn(async (id: string) => {
      installed.push(id);
      return status(id);
    }),
    deleteQuirenModel: vi.fn(async () => status("")),
    importQuirenModel: vi.fn(async (id: string) => status(id)),
    benchmarkTier: vi.fn(async () => 1.5),
    finalizeCalibration: vi.fn(
      async (factor: number, id: string) =>
        (state.stored = { ...tiersWith([id]), medium: { modelId: id, realtimeFactor: factor, predicted: false, downloaded: true, withinBudget: true } }),
    ),
    writeRunnableTiers: vi.fn(async (tiers: RunnableTiers) => void (state.stored = tiers)),
    ...options.commands,
  };
  // The native side's forgetting of the stored tiers, within reach should an operation call it.
  const called = { ...commands, rerunBenchmark: vi.fn(async () => void (state.stored = null)) };
  const ctx: ModelContext = {
    shell: {
      status: () => state.status,
      setStatus: (s) => (state.status = s),
      models: () => state.models,
      setModels: (m) => (state.models = m),
      setProfile: () => {},
      tiers: () => state.tiers,
      setTiers: (t) => (state.tiers = t),
      selectedTier: () => state.selectedTier,
      setSelectedTier: (t) => (state.selectedTier = t),
      modelOperation: () => state.operations.at(-1) ?? "",
      setModelOperation: (op) => state.operations.push(op),
      setMessage: (m) => state.messages.push(m),
      rerunStatus: () => state.rerun[0],
      setRerun: (s, e) => (state.rerun = [s, e]),
    },
    commands: called,
    desktop: () => options.desktop ?? true,
    now: () => now,
    usage: options.usage ?? ((event) => state.usage.push(event)),
  };
  return { state, commands: called, ctx };
}

describe("switchTier", () => {
  it("downloads, calibrates from the medium measurement and selects the medium model", async () => {
    const { state, commands, ctx } = harness({ current: "tiny" });
    state.selectedTier = "fast";
    await switchTier(ctx, "medium");
    expect(commands.downloadQuirenModel).toHaveBeenCalledWith("small");
    expect(commands.finalizeCalibration).toHaveBeenCalledWith(1.5, "small");
    expect(state.operations).toEqual(["download:small", "", "select:small", ""]);
    expect(state.selectedTier).toBe("medium");
    expect(state.tiers.medium.realtimeFactor).toBe(1.5);
    expect(state.usage).toEqual(["model_download_started", "model_download_completed", "benchmark_completed"]);
  });

  it("measures a slow tier alone and writes the set", async () => {
    const { state, commands, ctx } = harness();
    await switchTier(ctx, "slow");
    expect(commands.finalizeCalibration).not.toHaveBeenCalled();
    expect(commands.writeRunnableTiers).toHaveBeenCalledWith(state.tiers);
    expect(state.tiers.slow).toEqual({ modelId: "large-v3", realtimeFactor: 1.5, predicted: false, downloaded: true, withinBudget: true });
    expect(state.tiers.benchmarkedAt).toBe(now.toISOString());
    expect(commands.selectQuirenModel).toHaveBeenCalledWith("large-v3");
  });

  it.each([
    ["cancelled: the status names the old model", { downloadQuirenModel: async () => status("tiny") }, "Download paused — resume it anytime from the model list."],
    ["not ready", { downloadQuirenModel: async (id: string) => status(id, false) }, "Download paused — resume it anytime from the model list."],
    ["failed", { downloadQuirenModel: async () => Promise.reject("Checksum mismatch (expected a, got b).") }, "Checksum mismatch (expected a, got b)."],
    ["benchmark without a text", { benchmarkTier: async () => Promise.reject({}) }, "Failed to switch tier."],
  ])("%s restores the tier and selects nothing", async (_name, commands, message) => {
    const { state, ctx, commands: called } = harness({ commands });
    state.selectedTier = "fast";
    await switchTier(ctx, "medium");
    expect(state.selectedTier).toBe("fast");
    expect(state.messages.at(-1)).toBe(message);
    expect(state.operations).toEqual(["download:small", ""]);
    expect(called.selectQuirenModel).not.toHaveBeenCalled();
  });

  it("treats a tier whose model file was deleted as not downloaded", async () => {
    const { state, commands, ctx } = harness({ installed: ["tiny"], tiers: tiersWith(["small"]) });
    await switchTier(ctx, "medium");
    expect(commands.downloadQuirenModel).toHaveBeenCalledWith("small");
    expect(state.status.modelId).toBe("small");
  });

  it("switches to a downloaded tier at once and rolls back a failed activation", async () => {
    const { state, commands, ctx } = harness({ installed: ["tiny", "base"], commands: { selectQuirenModel: async () => Promise.reject("") } });
    await switchTier(ctx, "fast");
    expect(commands.downloadQuirenModel).not.toHaveBeenCalled();
    expect(state.selectedTier).toBe("medium");
    expect(state.messages).toEqual(["Failed to activate tier."]);
  });

  it("names the model without a command in the web preview", async () => {
    const { state, commands, ctx } = harness({ installed: ["tiny", "base"], desktop: false });
    await switchTier(ctx, "fast");
    expect(commands.selectQuirenModel).not.toHaveBeenCalled();
    expect([state.status.modelId, state.status.modelName]).toEqual(["base", "Base"]);
  });
});

describe("usage statistics of a tier change", () => {
  const started = { event: "model_download_started", modelTier: "slow", modelId: "large-v3" };
  const completed = { ...started, event: "model_download_completed" };
  const measured = { ...started, event: "benchmark_completed" };
  const failed = { ...started, event: "model_download_failed", errorCode: "model_download_failed" };
  it.each([
    ["a download and measurement", {}, [started, completed, measured]],
    ["a failed download", { downloadQuirenModel: async () => Promise.reject("Connection failed") }, [started, failed]],
    ["a failed measurement", { benchmarkTier: async () => Promise.reject("no engine") }, [started, completed, failed]],
    ["a cancelled download", { downloadQuirenModel: async () => status("tiny") }, [started]],
  ])("%s sends events that pass the schema", async (_name, commands, expected) => {
    const analytics = fakeAnalytics({ firstOpenSent: true });
    const { ctx } = harness({ commands, usage: (event, fields) => analytics.emitter.emit(event, fields) });
    await switchTier(ctx, "slow");
    await settle();
    expect(analytics.debug).toEqual([]);
    for (const { payload } of analytics.sent) expect(isValidAnalyticsPayload(payload)).toBe(true);
    expect(analytics.sent.map(({ payload: { event, modelTier, modelId, errorCode } }) => ({ event, modelTier, modelId, ...(errorCode ? { errorCode } : {}) }))).toEqual(expected);
  });

  it("sends nothing for a tier whose model is already downloaded", async () => {
    const { state, ctx } = harness({ installed: ["tiny", "base"] });
    await switchTier(ctx, "fast");
    expect(state.usage).toEqual([]);
  });
});

describe("runModelAction", () => {
  it.each([
    ["select", "base", ["tiny", "base"], {}, "Local model selected.", "fast"],
    ["download", "large-v3", ["tiny"], {}, "Local model downloaded and selected.", "slow"],
    ["download", "large-v3", ["tiny"], { downloadQuirenModel: async () => status("tiny") }, "Download paused — resume it anytime from the model list.", "medium"],
    ["delete", "small", ["tiny", "small"], {}, "Local model deleted.", "medium"],
    ["delete", "small", ["tiny", "small"], { deleteQuirenModel: async () => Promise.reject(null) }, "Local model operation failed.", "medium"],
    ["select", "base", ["tiny"], { selectQuirenModel: async () => Promise.reject(new Error("Model file not found.")) }, "Model file not found.", "medium"],
  ] as const)("%s %s", async (action, id, installed, commands, message, tier) => {
    const { state, ctx } = harness({ installed: [...installed], commands });
    await runModelAction(ctx, action, id);
    expect(state.operations).toEqual([`${action}:${id}`, ""]);
    expect(state.messages).toEqual(["", message]);
    expect(state.selectedTier).toBe(tier);
  });
});

describe("importLocalModel", () => {
  it("never calls the native side for a blank path", async () => {
    const { state, commands, ctx } = harness();
    await importLocalModel(ctx, "small", "   ");
    expect(commands.importQuirenModel).not.toHaveBeenCalled();
    expect(state.messages).toEqual(["Enter a local model file path to import."]);
    expect(state.operations).toEqual([]);
  });

  it("imports the trimmed path and makes its tier the selected one", async () => {
    const { state, commands, ctx } = harness();
    state.selectedTier = "slow";
    await importLocalModel(ctx, "base", "  /tmp/ggml-base.bin ");
    expect(commands.importQuirenModel).toHaveBeenCalledWith("base", "/tmp/ggml-base.bin");
    expect([state.selectedTier, state.messages.at(-1), state.operations]).toEqual(["fast", "Local model imported and selected.", ["import:base", ""]]);
  });

  it("reports a failure with its text or the fallback", async () => {
    const { state, ctx } = harness({ commands: { importQuirenModel: async () => Promise.reject(undefined) } });
    await importLocalModel(ctx, "base", "/x");
    expect(state.messages).toEqual(["Local model import failed."]);
  });
});

describe("rerunCalibration", () => {
  it("measures the medium model and stores the new set", async () => {
    const { state, commands, ctx } = harness({ installed: ["tiny", "small"] });
    await rerunCalibration(ctx);
    expect(commands.benchmarkTier).toHaveBeenCalledWith("small");
    expect(state.rerun).toEqual(["idle", ""]);
    expect(state.tiers.medium.predicted).toBe(false);
  });

  it.each([
    ["the medium model deleted", harness({ installed: ["tiny"], tiers: tiersWith(["small"]) }), "Install a model first by picking a tier below."],
    ["a failing benchmark", harness({ installed: ["small"], commands: { benchmarkTier: async () => Promise.reject("Benchmark requires the desktop app runtime.") } }), "Benchmark requires the desktop app runtime."],
  ])("fails with %s and keeps the calibration it had", async (_name, { state, ctx }, error) => {
    const before = state.tiers;
    state.stored = before;
    await rerunCalibration(ctx);
    expect(state.rerun).toEqual(["error", error]);
    expect([state.tiers, state.stored]).toEqual([before, before]);
  });
});

// A download held open: one operation owns the model state until it answers.
describe("while a model operation runs", () => {
  function downloading() {
    let finish: (status: QuirenStatus) => void = () => {};
    const t = harness({
      installed: ["tiny", "base"],
      commands: { downloadQuirenModel: vi.fn(() => new Promise<QuirenStatus>((resolve) => (finish = resolve))) },
    });
    t.state.selectedTier = "fast";
    void switchTier(t.ctx, "medium");
    return { ...t, finish: (status: QuirenStatus) => finish(status) };
  }

  it.each([
    ["the same tier again", (ctx: ModelContext) => switchTier(ctx, "medium")],
    ["another tier", (ctx: ModelContext) => switchTier(ctx, "fast")],
    ["a catalogue download", (ctx: ModelContext) => runModelAction(ctx, "download", "large-v3")],
    ["a catalogue select", (ctx: ModelContext) => runModelAction(ctx, "select", "base")],
    ["an import", (ctx: ModelContext) => importLocalModel(ctx, "base", "/tmp/ggml-base.bin")],
    ["a re-run", (ctx: ModelContext) => rerunCalibration(ctx)],
  ])("%s is refused and the running download keeps the state", async (_name, request) => {
    const { state, commands, ctx, finish } = downloading();
    await request(ctx);
    expect(state.operations).toEqual(["download:small"]);
    expect(state.selectedTier).toBe("medium");
    expect(state.messages).toEqual([]);
    expect(state.rerun).toEqual(["idle", ""]);
    for (const command of ["downloadQuirenModel", "selectQuirenModel", "importQuirenModel", "benchmarkTier"] as const)
      expect(commands[command]).toHaveBeenCalledTimes(command === "downloadQuirenModel" ? 1 : 0);
    finish(status("small"));
    await settle();
    expect(state.operations).toEqual(["download:small", "", "select:small", ""]);
    expect([state.selectedTier, state.status.modelId]).toEqual(["medium", "small"]);
  });

  it("a running re-run refuses tier changes too", async () => {
    const { state, commands, ctx } = harness({ installed: ["tiny", "base", "small"] });
    state.rerun = ["measuring", ""];
    await switchTier(ctx, "fast");
    expect(commands.selectQuirenModel).not.toHaveBeenCalled();
    expect(state.selectedTier).toBe("medium");
  });
});

describe("tierChoiceBlockedReason", () => {
  it.each([
    ["", "idle", ""],
    ["", "error", ""],
    ["download:large-v3", "idle", "Tiers can be changed again when the download of Large v3 has ended."],
    ["select:base", "idle", "Tiers can be changed again when the current model change has ended."],
    ["", "measuring", "Tiers can be changed again when the setup has finished measuring."],
  ] as const)("%j while the re-run is %s", (operation, rerun, reason) => {
    expect(tierChoiceBlockedReason(operation, rerun, previewModels())).toBe(reason);
  });
});
