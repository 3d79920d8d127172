import { describe, expect, it } from "vitest";
import type { HardwareProfile, RunnableTiers, TierAssignment } from "../../src/bridge/native_types";
import { previewModels } from "../../src/bridge/preview_values";
import { confirmationTexts, formatMegabytes, previousCatalogEntry, recommendationSummary, tierModelText } from "../../src/models/model_texts";
import { applyMeasuredTier, defaultTiers, isTierDownloaded, speedText, tierChoice, tierForModel, tierNamesText } from "../../src/models/tiers";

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
    [assign("small", { downloaded: false }), installed("small"), false],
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
  const set = (): RunnableTiers => ({
    fast: assign("base", { downloaded: false }), medium: assign("small"), slow: assign("large-v3", { withinBudget: false }), fingerprint: "", benchmarkedAt: "",
  });
  const installed = models.map((m) => ({ ...m, installed: m.id === "small" || m.id === "large-v3" }));
  it.each([
    ["medium", "medium", "small", "none"],
    ["medium", "medium", "tiny", "switch"],
    ["medium", "fast", "base", "switch"],
    ["fast", "medium", "small", "download"],
    ["slow", "medium", "small", "warning"],
    ["slow", "slow", "large-v3", "none"],
  ] as const)("%s while %s runs %s", (tier, selected, engine, expected) => {
    expect(tierChoice(tier, selected, set(), installed, engine)).toBe(expected);
  });
});
