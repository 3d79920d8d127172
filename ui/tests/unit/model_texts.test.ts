import { describe, expect, it } from "vitest";
import type { HardwareProfile, RunnableTiers, TierAssignment } from "../../src/bridge/native_types";
import { previewModels } from "../../src/bridge/preview_values";
import { confirmationTexts, formatMegabytes, previousCatalogEntry, recommendationSummary, tierModelText } from "../../src/models/model_texts";
import { applyMeasuredTier, defaultTiers, isTierDownloaded, speedText, tierBadges, tierChoice, tierForModel, tierNamesText } from "../../src/models/tiers";

const models = previewModels();
const assign = (modelId: string, patch: Partial<TierAssignment> = {}): TierAssignment => ({
  modelId, realtimeFactor: 0.5, predicted: true, downloaded: true, withinBudget: true, ...patch,
});
const tiers = (fast: string, medium: string, slow: string, benchmarkedAt = "2026-01-01T00:00:00.000Z"): RunnableTiers => ({
  fast: assign(fast), medium: assign(medium), slow: assign(slow), fingerprint: "fp", benchmarkedAt,
});

describe("tierForModel", () => {
  it.each([
    ["", tiers("base", "small", "large-v3"), "medium", null],
    ["small", tiers("base", "small", "large-v3"), "fast", "medium"],
    ["tiny", tiers("tiny", "tiny", "large-v3"), "medium", "medium"],
    ["tiny", tiers("tiny", "tiny", "large-v3"), "slow", "fast"],
    ["large-v3", tiers("base", "small", "large-v3"), "fast", "slow"],
    ["medium-q5_0", tiers("base", "small", "large-v3"), "medium", null],
  ] as const)("%s with selected %s", (modelId, set, selected, expected) => {
    expect(tierForModel(modelId, set, selected)).toBe(expected);
  });
});

describe("tier naming", () => {
  it.each([
    ["tiny", tiers("tiny", "tiny", "large-v3"), "Tier: Fast, Medium"],
    ["large-v3", tiers("tiny", "tiny", "large-v3"), "Tier: Quality"],
    ["base", tiers("tiny", "tiny", "large-v3"), "Not assigned to current tiers"],
  ])("%s", (modelId, set, expected) => expect(tierNamesText(modelId, set)).toBe(expected));

  it.each([
    ["small", "Small · ~469 MB"],
    ["custom", "custom"],
  ])("card model text of %s", (id, expected) => expect(tierModelText(id, models)).toBe(expected));
});

describe("speed text", () => {
  it.each([
    [tiers("base", "small", "large-v3", ""), "medium", "small", "Medium · not measured"],
    [tiers("base", "small", "large-v3", ""), "slow", "tiny", "Quality · not measured"],
    [tiers("base", "small", "large-v3"), "fast", "base", "Fast"],
    [tiers("base", "small", "large-v3"), "medium", "tiny", "Advanced"],
  ] as const)("%#", (set, selected, current, expected) => expect(speedText(set, selected, current)).toBe(expected));
});

describe("downloaded tiers", () => {
  const installed = (id: string) => models.map((m) => ({ ...m, installed: m.id === id }));
  it.each([
    [assign("small"), [], true],
    // imported after the calibration
    [assign("small", { downloaded: false }), installed("small"), true],
    [assign("small", { downloaded: false }), [], false],
    [assign("small"), installed("small"), true],
    // the file was deleted after the calibration
    [assign("small"), installed("tiny"), false],
  ])("%#", (assignment, list, expected) => expect(isTierDownloaded(assignment, list)).toBe(expected));

  it("a measured fast or slow tier is stored with its budget verdict", () => {
    const now = new Date("2026-05-01T12:00:00.000Z");
    const measured = applyMeasuredTier(defaultTiers(), "slow", "large-v3", 4.5, now);
    expect(measured.slow).toEqual({ modelId: "large-v3", realtimeFactor: 4.5, predicted: false, downloaded: true, withinBudget: false });
    expect(measured.medium).toEqual(defaultTiers().medium);
    expect(measured.benchmarkedAt).toBe("2026-05-01T12:00:00.000Z");
    expect(applyMeasuredTier(defaultTiers(), "fast", "base", 1, now).fast.withinBudget).toBe(true);
  });
});

describe("previousCatalogEntry", () => {
  it.each([
    ["small", "base"],
    ["large-v3-turbo", "large-v3-turbo-q5_0"],
    ["tiny", null],
    ["unknown", null],
  ])("%s offers %s", (id, expected) => expect(previousCatalogEntry(id, models)?.id ?? null).toBe(expected));
});

describe("formatMegabytes", () => {
  it.each([
    [0, "0 MB"],
    [524288000, "500 MB"],
    [1610612736, "1.5 GB"],
    [1073741824, "1.0 GB"],
    [786432, "1 MB"],
  ])("%d bytes", (bytes, expected) => expect(formatMegabytes(bytes)).toBe(expected));
});

describe("recommendation summary", () => {
  const profile = (memoryTotalBytes?: number | null): HardwareProfile => ({
    platform: "linux", arch: "x86_64", cpuCores: 8, memoryTotalBytes, accelerators: [], performanceClass: "cpuStrong",
    recommendedModelId: "base", recommendedProfile: "balanced", reason: "",
  });
  it.each([
    [tiers("base", "small", "large-v3"), null, "Small"],
    [tiers("base", "small", "large-v3"), profile(16 * 1024 ** 3), "Small · 8 cores · 16 GB RAM"],
    [tiers("base", "small", "large-v3"), profile(0), "Small · 8 cores · RAM unknown"],
    [tiers("base", "nope", "large-v3"), profile(undefined), "base · 8 cores · RAM unknown"],
    [tiers("base", "nope", "large-v3"), null, "—"],
  ])("%#", (set, hardware, expected) => expect(recommendationSummary(set, models, hardware)).toBe(expected));
});

describe("confirmations", () => {
  it.each([
    [
      { kind: "warning", tier: "slow", assignment: assign("large-v3", { realtimeFactor: 2.25 }) },
      ["Quality may run slowly", "large-v3 could take roughly 2.3× realtime on your hardware. 30 seconds of audio may take 68 seconds or more. Continue?", "Continue"],
    ],
    [
      { kind: "download", tier: "medium", assignment: assign("small") },
      ["Download Medium?", "This tier needs small (~469 MB). Download and switch?", "Download"],
    ],
    [
      { kind: "download", tier: "fast", assignment: assign("custom") },
      ["Download Fast?", "This tier needs custom (size unknown). Download and switch?", "Download"],
    ],
    [
      { kind: "delete", model: models[2] },
      ["Delete Small?", "This removes the local model file from this computer. You can download or import it again later.", "Delete"],
    ],
  ] as const)("%#", (confirmation, [title, body, confirm]) => {
    expect(confirmationTexts(confirmation, models)).toEqual({ title, body, confirm });
  });
});

describe("choosing a tier card", () => {
  const set = (benchmarkedAt = "2026-01-01T00:00:00.000Z"): RunnableTiers => ({
    fast: assign("base", { downloaded: false }), medium: assign("small"), slow: assign("large-v3", { withinBudget: false, realtimeFactor: 2.25 }), fingerprint: "fp", benchmarkedAt,
  });
  const installed = models.map((m) => ({ ...m, installed: m.id === "small" || m.id === "large-v3" }));
  const slowMissing = models.map((m) => ({ ...m, installed: m.id === "small" }));
  it.each([
    ["medium", "medium", "small", set(), installed, "none"],
    ["medium", "medium", "tiny", set(), installed, "switch"],
    ["medium", "fast", "base", set(), installed, "switch"],
    ["fast", "medium", "small", set(), installed, "download"],
    ["slow", "medium", "small", set(), installed, "warning"],
    ["slow", "slow", "large-v3", set(), installed, "none"],
    // No model found: the selected tier is not running, so choosing it switches to its model.
    ["medium", "medium", "", set(), installed, "switch"],
    // Never measured: no warning about speed, only the download a missing model needs.
    ["slow", "medium", "small", set(""), installed, "switch"],
    ["slow", "medium", "small", set(""), slowMissing, "download"],
  ] as const)("%s while %s runs %j", (tier, selected, engine, tierSet, rows, expected) => {
    expect(tierChoice(tier, selected, tierSet, rows, engine)).toBe(expected);
  });
});

describe("tier card badges", () => {
  const unmeasured = defaultTiers();
  const calibrated: RunnableTiers = {
    fast: assign("base", { downloaded: false, realtimeFactor: 0.3 }),
    medium: assign("small", { realtimeFactor: 0.9, predicted: false }),
    slow: assign("large-v3", { downloaded: false, withinBudget: false, realtimeFactor: 5.1 }),
    fingerprint: "fp",
    benchmarkedAt: "2026-01-01T00:00:00.000Z",
  };
  const only = (ids: string[]) => models.map((m) => ({ ...m, installed: ids.includes(m.id), selected: m.id === "small" }));
  it.each([
    // A fresh home: nothing installed, nothing measured, the status names its default id.
    ["fast", unmeasured, only([]), "", ["download", "not-measured"]],
    ["medium", unmeasured, only([]), "", ["download", "not-measured"]],
    ["slow", unmeasured, only([]), "", ["download", "not-measured"]],
    ["medium", calibrated, only(["small"]), "small", ["active"]],
    ["fast", calibrated, only(["small"]), "small", ["download"]],
    ["slow", calibrated, only(["small"]), "small", ["slow"]],
    // The selected model was deleted: the status found none, so the tier offers its download.
    ["medium", calibrated, only([]), "", ["download"]],
    // The stored tiers still say downloaded, but the catalogue knows the file is gone.
    ["medium", calibrated, only(["base"]), "base", ["download"]],
    // A calibration that measured nothing (a factor of 0) is no measurement either.
    ["fast", { ...calibrated, fast: assign("base", { realtimeFactor: 0 }) }, only(["base", "small"]), "small", ["not-measured"]],
  ] as const)("%s tier", (tier, tierSet, rows, engine, expected) => {
    expect(tierBadges(tier, "medium", tierSet, rows, engine)).toEqual(expected);
  });
});
