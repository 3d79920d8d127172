import { describe, expect, it } from "vitest";
import { checkingEngineStatus } from "../../src/app/native_state";
import { counterLine, dictationTitle, localProfileName, modeCallout, speechLanguageChip, tierButtons } from "../../src/app/workbench_lines";
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus, RunnableTiers, TierAssignment } from "../../src/bridge/native_types";
import { previewModels } from "../../src/bridge/preview_values";
import { engineStatusLabel, modelText, prettyModelName, tierModelLabel, workbenchEngineLabel } from "../../src/models/model_names";
import { defaultTiers } from "../../src/models/tiers";
import { loadTextsFor } from "../../src/texts/display_languages";
import { en } from "../../src/texts/texts_en";

const catalogue = previewModels();
// A status that names a model found its file, as the native status does.
const status = (patch: Partial<QuirenStatus> = {}): QuirenStatus => ({
  ...checkingEngineStatus,
  ...(patch.modelId ? { modelPath: `/models/ggml-${patch.modelId}.bin` } : {}),
  ...patch,
});
const selecting = (id: string): ModelCatalogEntry[] => catalogue.map((m) => ({ ...m, selected: m.id === id, installed: m.id === id }));
const assign = (modelId: string, withinBudget = true): TierAssignment => ({
  modelId, realtimeFactor: 0.5, predicted: false, downloaded: true, withinBudget,
});
const measured = (fast: TierAssignment, medium: TierAssignment, slow: TierAssignment): RunnableTiers => ({
  fast, medium, slow, fingerprint: "fp", benchmarkedAt: "2026-03-03T10:00:00.000Z",
});

describe("prettyModelName", () => {
  it.each([
    ["large-v3-turbo-q5_0", "Large v3 Turbo Q5 0"],
    ["ggml-large-v3", "Large v3"],
    ["GGML-small", "Small"],
    ["medium.en", "Medium.en"],
    ["large-V2", "Large v2"],
    ["distil--large__v3", "Distil Large v3"],
    ["q8_0", "Q8 0"],
    ["quick-model", "Quick Model"],
    ["", ""],
    ["ggml-", ""],
  ])("%j reads %j", (id, expected) => expect(prettyModelName(id)).toBe(expected));
});

describe("tierModelLabel", () => {
  it.each([
    ["the catalogue label", catalogue, status(), "large-v3-turbo-q5_0", "Large v3 Turbo Q5"],
    ["the label of the selected row", selecting("small"), status(), "small", "Small"],
    ["the engine's name for an unknown id", catalogue, status({ modelId: "my-model", modelName: "My Model" }), "my-model", "My Model"],
    ["a readable id when the engine runs another model", catalogue, status({ modelId: "other", modelName: "Other" }), "my-model_q4", "My Model Q4"],
    ["the tier name without any id", [], status(), "", "Quality"],
  ])("%s", (_, models, engine, modelId, expected) => {
    expect(tierModelLabel("slow", assign(modelId), models, engine)).toBe(expected);
  });
});

describe("model text", () => {
  it.each([
    ["the selected row's label", selecting("base"), status({ modelId: "small", modelName: "Small" }), "Base"],
    ["the row the engine names", catalogue, status({ modelId: "small" }), "Small"],
    ["the engine's own name for an unknown model", [], status({ modelId: "custom-x", modelName: "Custom X" }), "Custom X"],
    ["a readable id when the engine gives no name", [], status({ modelId: "ggml-large-v3-turbo" }), "Large v3 Turbo"],
    ["the selected tier's model without a current model", catalogue, status(), "Small"],
    ["the tier's readable id before the catalogue arrives", [], status(), "Small"],
    ["the tier's model when the status found no model file", catalogue, status({ modelId: "small", modelName: "Small", modelPath: null }), "Small"],
    ["not a selection whose file was deleted", catalogue.map((m) => ({ ...m, selected: m.id === "base" })), status(), "Small"],
  ])("%s", (_, models, engine, expected) => {
    expect(modelText({ models, status: engine, tiers: defaultTiers(), selectedTier: "medium" })).toBe(expected);
  });

  it("names the selected tier when no tier model is known either", () => {
    const tiers = { ...defaultTiers(), medium: assign("") };
    expect(modelText({ models: [], status: status(), tiers, selectedTier: "medium" })).toBe("Medium");
  });
});

describe("engineStatusLabel", () => {
  it.each([
    ["vulkan", "gpu-active", "", "Vulkan GPU active"],
    ["metal", "gpu-active", "", "Metal GPU active"],
    ["cpu", "gpu-active", "Custom label", "Custom label"],
    ["cpu", "gpu-active", "", "CPU optimized"],
    ["vulkan", "gpu-detected-cpu-active", "Custom label", "GPU detected, CPU active"],
    ["cpu", "gpu-check-needed", "", "GPU detected, testing on setup"],
    ["vulkan", "cpu-active", "Custom label", "CPU optimized"],
    ["cpu", "", "Custom label", "Custom label"],
    ["cpu", "something-new", "", "CPU optimized"],
  ])("%s / %j / %j", (backend, acceleration, label, expected) => {
    expect(engineStatusLabel(backend, acceleration, label)).toBe(expected);
  });

  it("uses the display language's engine texts", async () => {
    const de = (await loadTextsFor("de")).workbench;
    expect(engineStatusLabel("cpu", "cpu-active", "", de)).toBe(de.engineCpu);
  });

  const profile = (accelerators: string[]) => ({ accelerators }) as HardwareProfile;
  it.each([
    ["the status's own label", status({ backendLabel: "Whisper CPU" }), profile(["Radeon"]), "Whisper CPU"],
    ["the first accelerator the probe saw", status(), profile(["Radeon 780M", "Intel UHD"]), "GPU detected: Radeon 780M"],
    ["the CPU text without accelerators", status(), profile([]), "CPU optimized"],
    ["the CPU text before the probe answers", status(), null, "CPU optimized"],
  ])("the workbench label: %s", (_, engine, hardware, expected) => {
    expect(workbenchEngineLabel(engine, hardware)).toBe(expected);
  });
});

describe("the mode callout", () => {
  const ready = { localReady: "Halvane is ready", cloudReady: "Nimbra is ready" };
  it.each([
    [null, false, "local", ready.localReady, "Audio stays on this device."],
    [null, false, "nimbra", ready.cloudReady, "Uploads audio for faster transcription."],
    ["local", true, "local", "Current recording: Local · stays on this device", "Audio stays on this device."],
    ["local", false, "local", "Current recording: Local · transcribing on this device", "Audio stays on this device."],
    ["nimbra", true, "nimbra", "Current recording: Nimbra · uploads when you stop", "Uploads audio for faster transcription."],
    ["nimbra", false, "nimbra", "Current recording: Nimbra · transcribing in the cloud", "Uploads audio for faster transcription."],
    ["local", true, "nimbra", "Current recording: Local · stays on this device", "Next recording: Nimbra"],
    ["nimbra", false, "local", "Current recording: Nimbra · transcribing in the cloud", "Next recording: Local"],
  ] as const)("engine %s, recording %s, mode %s", (engine, recording, mode, bold, detail) => {
    expect(modeCallout(engine, recording, mode)).toEqual({ bold, detail, setupNeeded: false });
  });

  // Between dictations, Local says "ready" only when the engine status does; a running dictation
  // and Nimbra mode are not about the on-device engine.
  const setup = { state: "setup-needed", message: "Quiren local model is missing.", setupTitle: "Local setup needed" } as const;
  const checking = { state: "checking", message: "Checking local engine...", setupTitle: "Local setup needed" } as const;
  it.each([
    ["setup needed", null, "local", setup, { bold: "Local setup needed", detail: "Quiren local model is missing.", setupNeeded: true }],
    ["still checking", null, "local", checking, { bold: "Checking local engine...", detail: "Audio stays on this device.", setupNeeded: false }],
    ["Nimbra mode", null, "nimbra", setup, { bold: "Nimbra is ready", detail: "Uploads audio for faster transcription.", setupNeeded: false }],
    ["a running dictation", "local", "local", setup, { bold: "Current recording: Local · stays on this device", detail: "Audio stays on this device.", setupNeeded: false }],
  ] as const)("%s", (_, engine, mode, line, expected) => {
    expect(modeCallout(engine, engine !== null, mode, en.workbench, line)).toEqual(expected);
  });
});

describe("the dictation title", () => {
  it.each([
    [null, "local", false, "Private Dictation."],
    [null, "nimbra", false, "Nimbra Dictation."],
    [null, "nimbra", true, "Private Dictation."],
    ["local", "nimbra", false, "Private Dictation."],
    ["nimbra", "local", false, "Nimbra Dictation."],
  ] as const)("engine %s, mode %s, locked %s", (engine, mode, locked, expected) => {
    expect(dictationTitle(engine, mode, locked, en)).toBe(expected);
  });
});

describe("the speech-language chip", () => {
  it.each([
    ["auto", "Auto language", "Speech language is detected automatically."],
    ["de", "Deutsch", "Speech language: Deutsch"],
    ["vi", "Tiếng Việt", "Speech language: Tiếng Việt"],
    ["zh", "中文", "Speech language: 中文"],
  ] as const)("%s", (language, text, title) => expect(speechLanguageChip(language, en)).toEqual({ text, title }));

  it("keeps the language's own name in any display language", async () => {
    const fr = await loadTextsFor("fr");
    expect(speechLanguageChip("en", fr)).toEqual({ text: "English", title: fr.speechLanguageTitle("English") });
  });
});

describe("the counter line", () => {
  it.each([
    ["", "auto", "Registered", "", "0 words · Registered"],
    ["hello there world", "auto", "Registered", "Pasted", "3 words · Registered · Pasted"],
    ["今天天气很好我们去公园散步", "auto", "Registered", "", "13 characters · Registered"],
    ["今天天气很好我们去公园散", "auto", "Not registered", "", "12 characters · Not registered"],
    ["hello there", "ja", "Registered", "", "10 characters · Registered"],
  ] as const)("%j in %s", (text, language, hotkeys, paste, expected) => {
    expect(counterLine(text, language, hotkeys, paste)).toBe(expected);
  });
});

describe("the local profile and tier picker", () => {
  it.each([
    ["fast", "Fast"],
    ["medium", "Balanced"],
    ["slow", "Quality"],
  ] as const)("%s runs as %s", (tier, name) => expect(localProfileName(tier)).toBe(name));

  const tiers = measured(assign("base"), assign("small"), assign("large-v3", false));
  it("offers only tiers within budget, fastest first, and checks the selected tier running its model", () => {
    expect(tierButtons(tiers, "medium", selecting("small"), status())).toEqual([
      { tier: "fast", name: "Fast", model: "Base", checked: false },
      { tier: "medium", name: "Medium", model: "Small", checked: true },
    ]);
  });

  it("checks nothing while the engine runs a model picked by hand", () => {
    expect(tierButtons(tiers, "medium", selecting("tiny"), status()).map((b) => b.checked)).toEqual([false, false]);
  });

  it("offers nothing when no tier is within budget", () => {
    expect(tierButtons(defaultTiers(), "medium", catalogue, status())).toEqual([]);
  });
});
