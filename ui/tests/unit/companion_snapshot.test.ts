import { describe, expect, it } from "vitest";
import { buildCompanionSnapshot, restingSnapshotInput, type CompanionSnapshotInput } from "../../src/companion/companion_snapshot";
import { withLocalSetupState } from "../../src/companion/local_setup_state";
import { buildTrayStatus } from "../../src/companion/tray_status";
import { idleDictationValues } from "../../src/companion/use_companion_link";
import { loadTextsFor } from "../../src/texts/display_languages";
import { en } from "../../src/texts/texts_en";

const base: CompanionSnapshotInput = restingSnapshotInput;
const build = (patch: Partial<CompanionSnapshotInput>) => buildCompanionSnapshot({ ...base, ...patch });
const pick = (s: ReturnType<typeof build>) => ({ title: s.title, detail: s.detail, summary: s.summary });

describe("buildCompanionSnapshot texts by phase", () => {
  it.each<[string, Partial<CompanionSnapshotInput>, { title: string; detail: string; summary: string }]>([
    ["idle", {}, { title: "Standing by", detail: "Ctrl+Shift+Space to record", summary: "Local dictation is ready." }],
    ["unknown phase is idle", { phase: "warming" }, { title: "Standing by", detail: "Ctrl+Shift+Space to record", summary: "Local dictation is ready." }],
    ["recording local", { phase: "recording", activeEngine: "local" }, { title: "Listening", detail: "Ctrl+Shift+Space to stop", summary: "Parlune is recording locally." }],
    ["recording nimbra", { phase: "recording", activeEngine: "nimbra" }, { title: "Listening", detail: "Ctrl+Shift+Space to stop", summary: "Nimbra · uploads when you stop" }],
    ["processing, stopping", { phase: "processing", activeEngine: "nimbra", statusMessage: "Stopping recording..." }, { title: "Transcribing", detail: "Waiting for microphone", summary: "Stopping recording..." }],
    ["processing nimbra", { phase: "processing", activeEngine: "nimbra" }, { title: "Transcribing", detail: "Nimbra is working", summary: "Processing audio on this device." }],
    ["processing local", { phase: "processing", activeEngine: "local", statusMessage: "Nimbra later" }, { title: "Transcribing", detail: "Local engine is working", summary: "Nimbra later" }],
    ["processing, no engine, status names nimbra", { phase: "processing", statusMessage: "Sending to NIMBRA" }, { title: "Transcribing", detail: "Nimbra is working", summary: "Sending to NIMBRA" }],
    ["processing, no engine", { phase: "processing" }, { title: "Transcribing", detail: "Local engine is working", summary: "Processing audio on this device." }],
    ["complete pasted, one word", { phase: "complete", pasteOutcome: "pasted", liveText: " Hello " }, { title: "Pasted", detail: "1 word saved. Looking sharp!", summary: "Hello" }],
    ["complete copied on Windows", { phase: "complete", pasteOutcome: "copied", manualPasteKeys: "Ctrl+V", liveText: "two words" }, { title: "Copied — press Ctrl+V to paste", detail: "2 words saved. Looking sharp!", summary: "two words" }],
    ["complete copied, default keys", { phase: "complete", pasteOutcome: "copied" }, { title: "Copied — press ⌘V to paste", detail: "Transcript copied", summary: "Captured 0 words." }],
    ["complete kept, empty", { phase: "complete", pasteOutcome: "kept" }, { title: "Kept in Parlune", detail: "Transcript kept in Parlune", summary: "Captured 0 words." }],
    ["complete pasted, empty", { phase: "complete", pasteOutcome: "pasted" }, { title: "Pasted", detail: "Transcript pasted", summary: "Captured 0 words." }],
    ["complete, no outcome", { phase: "complete", liveText: "a b c" }, { title: "Transcript ready", detail: "3 words saved. Looking sharp!", summary: "a b c" }],
    ["complete with history off", { phase: "complete", pasteOutcome: "pasted", liveText: "a b c", historyEnabled: false }, { title: "Pasted", detail: "3 words captured. Looking sharp!", summary: "a b c" }],
    ["blocked", { phase: "blocked", blockedReason: "local-setup" }, { title: "Local setup needed", detail: "Open Engine settings", summary: "Parlune needs a local engine check." }],
    ["error nimbra network", { phase: "error", statusMessage: "Nimbra network error." }, { title: "Nimbra needs action", detail: "Check connection or use Local", summary: "Nimbra network error." }],
    ["error nimbra other", { phase: "error", statusMessage: "Nimbra refused the audio." }, { title: "Nimbra needs action", detail: "Retry, or switch to Local", summary: "Nimbra refused the audio." }],
    ["error microphone lost", { phase: "error", statusMessage: "The MICROPHONE was Disconnected." }, { title: "Microphone disconnected", detail: "Reconnect it, or choose another", summary: "The MICROPHONE was Disconnected." }],
    ["error microphone", { phase: "error", statusMessage: "Microphone access denied" }, { title: "Microphone needs access", detail: "Check microphone permission", summary: "Microphone access denied" }],
    ["error other, whitespace", { phase: "error", statusMessage: "  Engine\n  crashed  " }, { title: "Needs attention", detail: "Engine crashed", summary: "  Engine\n  crashed  " }],
    ["error empty", { phase: "error" }, { title: "Needs attention", detail: "Check the main window", summary: "Parlune needs a local engine check." }],
  ])("%s", (_name, patch, expected) => expect(pick(build(patch))).toEqual(expected));

  it("cuts a long error text to 65 characters and an ellipsis", () => {
    const status = "x".repeat(100);
    expect(build({ phase: "error", statusMessage: status }).detail).toBe(`${"x".repeat(65)}...`);
    expect(build({ phase: "error", statusMessage: "y".repeat(68) }).detail).toBe("y".repeat(68));
  });
});

describe("preview and word count", () => {
  it.each<[string, string, string, number]>([
    ["placeholder local", "Recording locally. Stop to transcribe with the on-device engine.", "", 0],
    ["placeholder nimbra", "Recording for Nimbra. Stop to upload.", "", 0],
    ["whitespace runs", "  one\n\ttwo   three ", "one two three", 3],
    ["empty", "   ", "", 0],
  ])("%s", (_n, liveText, preview, count) => {
    const s = build({ phase: "complete", liveText });
    expect([s.transcriptPreview, s.wordCount]).toEqual([preview, count]);
  });

  it.each([
    ["118 characters stay whole", "a".repeat(118), "a".repeat(118)],
    ["119 keep their first 115 and end in ...", "b".repeat(119), `${"b".repeat(115)}...`],
  ])("%s", (_n, liveText, preview) => {
    expect(build({ liveText }).transcriptPreview).toBe(preview);
  });

  it("counts characters for Japanese", () => {
    expect(build({ liveText: "今日は 晴れ", language: "ja" }).wordCount).toBe(5);
  });
});

describe("optional fields and engine lines", () => {
  it("leaves out absent fields and keeps the key order", () => {
    const s = build({ customAvatarDataUrl: "data:image/png;base64,AA==", recordingStartedAt: 5, blockedReason: "local-setup" });
    expect(Object.keys(s)).toEqual([
      "enabled", "displayMode", "avatar", "motion", "phase", "hotkey", "title", "detail", "summary", "transcriptPreview",
      "pasteStatus", "wordCount", "selectedMode", "activeEngine", "nimbraLocked", "engineBadge", "recordingLine", "nextRecordingLine",
    ]);
    expect(JSON.parse(JSON.stringify(s)).customAvatarDataUrl).toBeUndefined();
  });

  it("carries the custom image, the start time while recording and the blocked reason", () => {
    const s = build({ avatar: "custom", customAvatarDataUrl: "data:x", customAvatarName: "me.png", phase: "recording", recordingStartedAt: 42 });
    expect([s.customAvatarDataUrl, s.customAvatarName, s.recordingStartedAt]).toEqual(["data:x", "me.png", 42]);
    expect(build({ phase: "blocked", blockedReason: "local-setup" }).blockedReason).toBe("local-setup");
  });

  it.each<[string, Partial<CompanionSnapshotInput>, object]>([
    ["locked idle", { nimbraLocked: true, selectedMode: "nimbra" }, { engineBadge: { label: "Local", aria: "Local · Nimbra locked", tone: "local-locked" }, recordingLine: "", nextRecordingLine: "" }],
    ["nimbra idle", { selectedMode: "nimbra" }, { engineBadge: { label: "Nimbra", aria: "Nimbra", tone: "nimbra" }, recordingLine: "", nextRecordingLine: "" }],
    ["local recording, next nimbra", { phase: "recording", activeEngine: "local", selectedMode: "nimbra" }, { engineBadge: { label: "Local", aria: "Local", tone: "local" }, recordingLine: "Local · stays on this device", nextRecordingLine: "Next recording: Nimbra" }],
    ["nimbra processing, locked meanwhile", { phase: "processing", activeEngine: "nimbra", selectedMode: "nimbra", nimbraLocked: true }, { engineBadge: { label: "Nimbra", aria: "Nimbra", tone: "nimbra" }, recordingLine: "Processing · Nimbra", nextRecordingLine: "Next recording: Local" }],
    ["complete with an engine", { phase: "complete", activeEngine: "local" }, { engineBadge: { label: "Local", aria: "Local", tone: "local" }, recordingLine: "", nextRecordingLine: "" }],
  ])("%s", (_n, patch, expected) => {
    const s = build(patch);
    expect({ engineBadge: s.engineBadge, recordingLine: s.recordingLine, nextRecordingLine: s.nextRecordingLine }).toEqual(expected);
  });

  it("takes the companion texts of the display language", async () => {
    const de = (await loadTextsFor("de")).companion;
    const s = build({ phase: "recording", activeEngine: "nimbra", copy: de });
    expect([s.summary, s.recordingLine]).toEqual([de.recordingNimbra, de.recordingNimbra]);
  });
});

describe("buildTrayStatus", () => {
  it.each<[string, Parameters<typeof buildTrayStatus>, string]>([
    ["idle local", ["local", null, "idle", false, en.tray], "Local · audio stays on this device"],
    ["idle nimbra", ["nimbra", null, "idle", false, en.tray], "Nimbra · recordings are uploaded"],
    ["idle locked", ["nimbra", null, "idle", true, en.tray], "Local · Nimbra locked"],
    ["recording local, next nimbra", ["nimbra", "local", "recording", false, en.tray], "Recording · Local · Next recording: Nimbra"],
    ["recording nimbra", ["nimbra", "nimbra", "recording", false, en.tray], "Recording · Nimbra · uploads when you stop"],
    ["processing nimbra, locked meanwhile", ["nimbra", "nimbra", "processing", true, en.tray], "Processing · Nimbra · Next recording: Local"],
    ["processing local", ["local", "local", "processing", false, en.tray], "Processing · Local"],
    ["complete keeps the idle line", ["local", "local", "complete", false, en.tray], "Local · audio stays on this device"],
  ])("%s", (_n, args, line) => expect(buildTrayStatus(...args)).toEqual({ statusLine: line, tooltip: line }));
});

// Between dictations the overlay says what the engine status says: with Local next and no runnable
// engine it shows setup needed, never "Standing by ... Ready".
describe("the companion between dictations and the engine status", () => {
  const idle = { ...idleDictationValues };
  const missing = { state: "setup-needed", message: "Quiren local model is missing.", setupTitle: "Local setup needed" } as const;
  const ready = { state: "ready", message: "Quiren is ready.", setupTitle: "Local setup needed" } as const;
  const checking = { state: "checking", message: "Checking local engine...", setupTitle: "Local setup needed" } as const;
  const local = { transcriptionMode: "local", nimbraLocked: false } as const;
  it.each([
    ["Local, no model", idle, local, missing, { title: "Local setup needed", detail: "Open Engine settings", summary: "Quiren local model is missing." }],
    ["Nimbra locked, so Local is next", idle, { transcriptionMode: "nimbra", nimbraLocked: true }, missing, { title: "Local setup needed", detail: "Open Engine settings", summary: "Quiren local model is missing." }],
    ["Local, ready", idle, local, ready, { title: "Standing by", detail: "Ctrl+Shift+Space to record", summary: "Local dictation is ready." }],
    ["Local, before the first status", idle, local, checking, { title: "Standing by", detail: "Ctrl+Shift+Space to record", summary: "Local dictation is ready." }],
    ["Nimbra next", idle, { transcriptionMode: "nimbra", nimbraLocked: false }, missing, { title: "Standing by", detail: "Ctrl+Shift+Space to record", summary: "Local dictation is ready." }],
    ["a finished dictation keeps its result", { ...idle, phase: "complete", pasteOutcome: "pasted" }, local, missing, { title: "Pasted", detail: "Transcript pasted", summary: "Captured 0 words." }],
  ] as const)("%s", (_, values, next, engine, expected) => {
    const d = withLocalSetupState(values, next, engine);
    const shown = build({ phase: d.phase, statusMessage: d.statusMessage, pasteOutcome: d.pasteOutcome ?? undefined, blockedReason: d.blockedReason ?? undefined, selectedMode: next.transcriptionMode, nimbraLocked: next.nimbraLocked });
    expect(pick(shown)).toEqual(expected);
  });
});
