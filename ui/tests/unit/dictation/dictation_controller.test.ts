import { describe, expect, it } from "vitest";
import { controlAnswer, shownStatus } from "../../../src/app/status_message";
import { loadTextsFor } from "../../../src/texts/display_languages";
import { checkingStatus, disconnected, makeHarness, settle, type Harness } from "./fake_dictation_deps";

const localNotice = "Recording locally. Stop to transcribe with the on-device engine.";

// Starts a dictation and lets the microphone open.
async function recording(t: Harness) {
  await t.controller.beginDictation();
  expect(t.controller.state.phase).toBe("recording");
}

// A whole dictation: start, stop, everything answering at once.
async function dictate(t: Harness) {
  await recording(t);
  await t.controller.finishDictation();
  await settle();
}

describe("a dictation that goes through", () => {
  it("records, transcribes on the device, pastes, saves and reports each step", async () => {
    const t = makeHarness();
    t.h.clock = Date.UTC(2026, 2, 3, 9, 15, 30);
    await recording(t);
    expect(t.controller.state).toMatchObject({ isDictating: true, activeEngine: "local", liveText: localNotice, recordingStartedAt: t.h.clock });
    expect(t.argsOf("startRecorder")).toEqual(["microphone", { deviceName: null }]);
    expect(t.h.companionEnabled).toBe(1);
    t.h.clock += 4_400;
    await t.controller.finishDictation();
    await settle();
    expect(t.controller.state).toMatchObject({
      phase: "complete",
      liveText: "Hello world.",
      pasteStatus: "Pasted into active app",
      pasteOutcome: "pasted",
      statusMessage: "Local transcription completed with balanced profile.",
      isDictating: false,
      activeEngine: null,
      recordingStartedAt: null,
    });
    expect(t.controller.isRecording).toBe(false);
    expect(t.h.cues).toEqual(["start", "stop", "success"]);
    expect(t.h.pushes.map((p) => p.phase)).toEqual(["recording", "processing", "complete", "complete"]);
    expect(t.h.pushes[2]).toMatchObject({ statusMessage: "Local transcription completed with balanced profile. Pasting and saving...", pasteStatus: "Pasting and saving..." });
    expect(t.argsOf("paste")).toEqual(["Hello world.", { kind: "text", signature: "0123456789abcdef" }]);
    expect(t.h.saved).toEqual([
      {
        title: `Message ${new Date(t.h.clock).toLocaleTimeString()}`,
        mode: "message",
        language: "en",
        privacyMode: "local-only",
        provider: "local-whisper",
        durationSeconds: 4,
        wordCount: 2,
        rawText: "hello world",
        text: "Hello world.",
      },
    ]);
    expect(t.h.usage.map((u) => u.event)).toEqual(["recording_outcome", "dictation_completed", "paste_completed"]);
    expect(t.h.engineRefreshes).toBe(1);
    expect(t.argsOf("transcribeLocal")?.[1]).toMatchObject({ modelId: "base", profile: "balanced", mode: "message", language: "auto" });
  });

  it("takes the clipboard marker before the recording is stopped", async () => {
    const t = makeHarness();
    await recording(t);
    t.hold("marker");
    void t.controller.finishDictation();
    await settle();
    expect(t.count("stop")).toBe(0);
    expect(t.controller.state.statusMessage).toBe("Transcribing with local engine...");
    expect(t.h.cues).toEqual(["start", "stop"]);
    await t.fail("marker", new Error("no clipboard"));
    expect(t.count("stop")).toBe(1);
    expect(t.argsOf("paste")?.[1]).toBeNull();
    expect(t.controller.state.phase).toBe("complete");
  });

  it("asks for the marker and the stop before showing the processing state, which follows the stop's answer", async () => {
    const t = makeHarness();
    await recording(t);
    t.hold("stop", "pause", "transcribeLocal");
    void t.controller.finishDictation();
    await settle();
    expect(t.count("marker")).toBe(1);
    expect(t.count("stop")).toBe(1);
    expect(t.controller.isRecording).toBe(false);
    expect(t.controller.state.phase).toBe("recording");
    expect(t.h.pushes.map((p) => p.phase)).toEqual(["recording"]);
    await t.open("stop");
    expect(t.controller.state).toMatchObject({ phase: "processing", isDictating: false, recordingStartedAt: null, statusMessage: "Transcribing with local engine..." });
    expect(t.h.pushes.at(-1)).toMatchObject({ phase: "processing", statusMessage: "Transcribing with local engine...", activeEngine: "local" });
    await t.open("pause");
    expect(t.h.pushes.map((p) => p.phase)).toEqual(["recording", "processing"]);
  });

  it("shows the processing state after a moment when the stop is slow, and only once", async () => {
    const t = makeHarness();
    await recording(t);
    t.hold("stop", "pause");
    void t.controller.finishDictation();
    await settle();
    expect(t.argsOf("pause")).toEqual([50]);
    await t.open("pause");
    expect(t.controller.state).toMatchObject({ phase: "processing", statusMessage: "Transcribing with local engine..." });
    await t.open("stop");
    expect(t.controller.state.phase).toBe("complete");
    expect(t.h.pushes.map((p) => p.phase)).toEqual(["recording", "processing", "complete", "complete"]);
  });

  it("draws the completed transcript before pasting it", async () => {
    const t = makeHarness();
    t.hold("paint");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    expect(t.controller.state).toMatchObject({ phase: "complete", liveText: "Hello world." });
    expect(t.count("paste")).toBe(0);
    await t.open("paint");
    expect(t.count("paste")).toBe(1);
  });

  it("sends Nimbra the recording with a cloud session id, the duration and the version", async () => {
    const t = makeHarness({ settings: { transcriptionMode: "nimbra", nimbraConsentAccepted: true } });
    t.h.answers.transcript = { rawText: "hi", finalizedText: "Hi.", language: "en", fallbackUsed: true };
    await recording(t);
    expect(t.controller.state.liveText).toBe("Recording for Nimbra. Stop to upload this audio for faster transcription.");
    t.h.clock += 2_000;
    await t.controller.finishDictation();
    await settle();
    expect(t.argsOf("transcribeNimbra")?.[1]).toMatchObject({ clientSessionId: "cloud_2", durationSeconds: 2, appVersion: "0.3.57", platform: "linux" });
    expect(t.controller.state.statusMessage).toBe("Nimbra completed through the backup route.");
    expect(t.h.saved[0]).toMatchObject({ privacyMode: "nimbra", provider: "nimbra" });
    expect(t.h.engineRefreshes).toBe(0);
  });
});

describe("starting", () => {
  it("is blocked before the first engine status, with the status line and the settings view", async () => {
    const t = makeHarness({ status: checkingStatus });
    await t.controller.beginDictation();
    expect(t.controller.state).toMatchObject({
      phase: "blocked",
      blockedReason: "local-setup",
      statusMessage: "Checking local engine... Download or import a local model to start local dictation.",
    });
    expect(t.h.settingsOpened).toBe(1);
    expect(t.h.cues).toEqual([]);
    expect(t.count("startRecorder")).toBe(0);
    expect(t.controller.startPending).toBe(false);
  });

  it("records on the device when Nimbra is selected but locked", async () => {
    const t = makeHarness({ settings: { transcriptionMode: "nimbra", nimbraLocked: true } });
    await dictate(t);
    expect(t.count("transcribeLocal")).toBe(1);
    expect(t.count("transcribeNimbra")).toBe(0);
  });

  it("refuses a second start while the previous dictation is transcribed", async () => {
    const t = makeHarness();
    t.hold("transcribeLocal");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    const cues = [...t.h.cues];
    await t.controller.beginDictation();
    expect(t.controller.state.statusMessage).toBe("Finishing the previous dictation…");
    expect(t.count("startRecorder")).toBe(1);
    expect(t.h.cues).toEqual(cues);
    expect(t.h.pushes.at(-1)).toMatchObject({ phase: "processing", statusMessage: "Finishing the previous dictation…", recordingStartedAt: null, activeEngine: "local" });
    await t.open("transcribeLocal");
    expect(t.controller.state.phase).toBe("complete");
  });

  it("gives up a pending start when the cancel arrives before the decision", async () => {
    const t = makeHarness();
    t.hold("yield");
    const begun = t.controller.beginDictation();
    expect(t.controller.startPending).toBe(true);
    t.controller.requestCancelStart();
    await t.open("yield");
    await begun;
    expect(t.controller.state).toEqual(makeHarness().controller.state);
    expect(t.controller.startPending).toBe(false);
    expect(t.count("startRecorder")).toBe(0);
    expect(t.h.cues).toEqual([]);
    // the next press starts normally
    t.release("yield");
    await recording(t);
  });

  it("starts after all when a new press withdraws the cancel", async () => {
    const t = makeHarness();
    t.hold("yield");
    const begun = t.controller.beginDictation();
    t.controller.requestCancelStart();
    t.controller.withdrawCancelRequest();
    await t.open("yield");
    await begun;
    expect(t.controller.state.phase).toBe("recording");
  });

  it("restores the earlier live text when the microphone cannot open", async () => {
    const t = makeHarness();
    t.controller.setLiveText("my notes");
    t.hold("startRecorder");
    void t.controller.beginDictation();
    await settle();
    expect(t.controller.state.liveText).toBe(localNotice);
    await t.fail("startRecorder", "");
    expect(t.controller.state).toMatchObject({ phase: "error", liveText: "my notes", statusMessage: "Unable to start microphone recording.", isDictating: false, activeEngine: null });
    expect(t.h.cues).toEqual(["start", "error"]);
    t.release("startRecorder");
    await recording(t); // nothing is left busy
  });

  it("says which microphone stood in for a missing one", async () => {
    const t = makeHarness({ settings: { microphoneName: "USB Mic" } });
    t.h.answers.handle = { requestedDeviceMissing: true, deviceName: "Built-in Audio" };
    await recording(t);
    expect(t.argsOf("startRecorder")?.[1]).toEqual({ deviceName: "USB Mic" });
    expect(t.controller.state.statusMessage).toBe("USB Mic is not connected, so Parlune used Built-in Audio.");
  });
});

describe("stopping while the microphone is still opening", () => {
  it("plays the stop cue at once, waits, then stops without a second cue", async () => {
    const t = makeHarness();
    t.hold("startRecorder");
    const begun = t.controller.beginDictation();
    await settle();
    await t.controller.finishDictation();
    await t.controller.finishDictation(); // pressed twice
    expect(t.h.cues).toEqual(["start", "stop"]);
    expect(t.controller.state).toMatchObject({ phase: "processing", recordingStartedAt: null, statusMessage: "Stopping recording as soon as the microphone is ready..." });
    expect(t.h.pushes.at(-1)).toMatchObject({ phase: "processing", recordingStartedAt: null, activeEngine: "local" });
    expect(t.count("stop")).toBe(0);
    await t.open("startRecorder");
    await begun;
    await settle();
    expect(t.count("stop")).toBe(1);
    expect(t.controller.state.phase).toBe("complete");
    expect(t.h.cues).toEqual(["start", "stop", "success"]);
  });

  it("counts the stop cue as played when sounds are off", async () => {
    const t = makeHarness({ settings: { startSound: "none" } });
    t.hold("startRecorder");
    const begun = t.controller.beginDictation();
    await settle();
    await t.controller.finishDictation();
    t.h.settings = { ...t.h.settings, startSound: "water-soft-droplet" };
    await t.open("startRecorder");
    await begun;
    await settle();
    expect(t.h.cues).toEqual(["success"]);
  });
});

describe("stop without a dictation", () => {
  it("reports that no recording was found", async () => {
    const t = makeHarness();
    await t.controller.finishDictation();
    expect(t.controller.state).toMatchObject({ phase: "error", statusMessage: "No active recording was found." });
    expect(t.h.cues).toEqual(["error"]);
  });
});

describe("failures of the stop", () => {
  it("names the disconnected microphone and drops the recording notice", async () => {
    const t = makeHarness();
    t.hold("stop", "pause");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    await t.fail("stop", disconnected("USB Mic"));
    expect(t.controller.state).toMatchObject({
      phase: "error",
      liveText: "",
      pasteStatus: "",
      pasteOutcome: null,
      statusMessage: "The microphone USB Mic was disconnected during recording. Reconnect it, or choose another one in Settings › Engine, and try again.",
    });
    expect(t.h.cues).toEqual(["start", "stop", "error"]);
    expect(t.h.pushes.at(-1)).toMatchObject({ phase: "error", liveText: "", activeEngine: "local" });
    expect(t.h.usage.map((u) => u.event)).toEqual(["recording_outcome", "dictation_failed"]);
    expect(t.h.usage[1]).toMatchObject({ stage: "recording", privacyMode: "local-only", provider: "local-whisper" });
    await recording(t); // the failed dictation has ended
  });

  it.each([
    ["nimbra", "Server busy.", "Server busy. Try again, or switch to Halvane if you need the transcript now."],
    ["nimbra", "  Nimbra   is unavailable.\nSwitch to Local for now.  ", "Nimbra is unavailable. Switch to Local for now."],
    ["nimbra", "", "Nimbra could not finish this recording. Try again, or switch to Halvane if you need the transcript now."],
    ["local", "The local engine could not start: missing library", "Parlune's local engine could not start because a file it needs is missing. Reinstall Parlune from the Parlune website and try again."],
    ["local", "Model file is damaged.", "Model file is damaged."],
    ["local", "   ", "Local dictation failed. Check microphone permission and local model setup, then try again."],
  ] as const)("a %s transcription failing with %j shows %j", async (engine, error, message) => {
    const t = makeHarness({ settings: { transcriptionMode: engine, nimbraConsentAccepted: true } });
    t.hold(engine === "local" ? "transcribeLocal" : "transcribeNimbra");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    await t.fail(engine === "local" ? "transcribeLocal" : "transcribeNimbra", new Error(error));
    expect(t.controller.state).toMatchObject({ phase: "error", statusMessage: message, activeEngine: null });
    expect(t.h.usage.at(-1)).toMatchObject({ event: "dictation_failed", stage: "transcription" });
  });
});

describe("a transcript with no words", () => {
  it.each([
    { engine: "local", finalizedText: "" },
    { engine: "local", finalizedText: " \n " },
    { engine: "nimbra", finalizedText: "" },
  ] as const)("from $engine ($finalizedText) pastes and saves nothing and keeps the last transcript", async ({ engine, finalizedText }) => {
    const t = makeHarness({ settings: { transcriptionMode: engine, nimbraConsentAccepted: true } });
    t.controller.setLastFinalizedText("Earlier words.");
    t.h.answers.transcript = { ...t.h.answers.transcript, rawText: "", finalizedText };
    await dictate(t);
    expect(t.controller.state).toMatchObject({ phase: "error", statusMessage: "No speech was recognised.", liveText: "", pasteStatus: "", pasteOutcome: null, activeEngine: null });
    expect([t.count("paste"), t.count("copy"), t.count("save")]).toEqual([0, 0, 0]);
    expect(t.h.cues).toEqual(["start", "stop", "error"]);
    expect(t.h.pushes.at(-1)).toMatchObject({ phase: "error", statusMessage: "No speech was recognised." });
    expect(t.h.usage.map((u) => u.event)).toEqual(["recording_outcome", "dictation_failed"]);
    expect(t.h.usage[1]).toMatchObject({ stage: "transcription" });
    await t.controller.pasteLastTranscript();
    expect(t.argsOf("paste")).toEqual(["Earlier words.", null]);
  });
});

describe("the status line in another display language", () => {
  it("a failure whose text is in the table is shown in the language chosen afterwards; the next start clears it", async () => {
    const de = await loadTextsFor("de");
    const t = makeHarness();
    t.hold("transcribeLocal");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    await t.fail("transcribeLocal", new Error("The local engine could not start (exit code 127): a file it needs is missing."));
    expect(shownStatus(t.controller.state, de)).toBe(de.localEngine.couldNotStart);
    await recording(t);
    expect(shownStatus(t.controller.state, de)).toBe("");
  });

  it("a line of its own replaces a shell's answer and is shown as written", async () => {
    const de = await loadTextsFor("de");
    const t = makeHarness();
    t.controller.updateStatusLine(() => controlAnswer("Saved to /tmp/a.md.", "history", "history"));
    expect(t.controller.state.statusOrigin).toEqual({ view: "history", action: "history" });
    await t.controller.pasteLastTranscript();
    expect(t.controller.state).toMatchObject({ statusMessage: "No transcript available to paste yet.", statusOrigin: null });
    expect(shownStatus(t.controller.state, de)).toBe("No transcript available to paste yet.");
  });
});

describe("paste and save outcomes", () => {
  const line = "Local transcription completed with balanced profile.";
  it.each([
    {
      name: "the user copied something meanwhile",
      paste: { pasted: false, copied: false, method: "clipboard-changed-kept" },
      settings: {},
      pasteStatus: "Kept in Parlune",
      outcome: "kept",
      status: `${line} You copied something while Parlune was transcribing, so the transcript was not pasted. Press Ctrl+Shift+V to paste it.`,
    },
    {
      name: "kept, history off, no paste-last shortcut",
      paste: { pasted: false, copied: false, method: "clipboard-changed-kept" },
      settings: { historyRetention: "off", hotkeys: { dictation: "CommandOrControl+Shift+Space", pasteLast: "", activationMode: "toggle" } },
      pasteStatus: "Kept in Parlune",
      outcome: "kept",
      status: `${line} You copied something while Parlune was transcribing, so the transcript was not pasted. Open Parlune to copy it.`,
    },
    {
      name: "kept, history on, no paste-last shortcut",
      paste: { pasted: false, copied: false, method: "clipboard-changed-kept" },
      settings: { hotkeys: { dictation: "CommandOrControl+Shift+Space", pasteLast: "", activationMode: "toggle" } },
      pasteStatus: "Kept in Parlune",
      outcome: "kept",
      status: `${line} You copied something while Parlune was transcribing, so the transcript was not pasted. You can paste it from History.`,
    },
    {
      name: "the paste fails and the copy works",
      paste: new Error("No focused window"),
      settings: {},
      pasteStatus: "Copied to clipboard",
      outcome: "copied",
      status: `${line} Auto paste failed (No focused window), so Parlune copied the transcript to the clipboard.`,
    },
    {
      name: "copied only",
      paste: { pasted: false, copied: true, method: "clipboard" },
      settings: {},
      pasteStatus: "Copied to clipboard",
      outcome: "copied",
      status: line,
    },
  ] as const)("$name", async ({ paste, settings, pasteStatus, outcome, status }) => {
    const t = makeHarness({ settings: settings as never });
    t.h.answers.paste = paste;
    await dictate(t);
    expect(t.controller.state).toMatchObject({ phase: "complete", pasteStatus, pasteOutcome: outcome, statusMessage: status, liveText: "Hello world." });
    expect(t.h.usage.find((u) => u.event === "dictation_completed")).toMatchObject({ outcome });
  });

  it("works only on the paste when history is off", async () => {
    const t = makeHarness({ settings: { historyRetention: "off" } });
    t.hold("paint");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    expect(t.controller.state.pasteStatus).toBe("Pasting...");
    await t.open("paint");
    expect(t.count("save")).toBe(0);
  });

  it("keeps the transcript when paste, copy and save all fail", async () => {
    const t = makeHarness();
    t.h.answers.paste = new Error("no window");
    t.h.answers.copy = new Error("");
    t.hold("save");
    await recording(t);
    void t.controller.finishDictation();
    await settle();
    await t.fail("save", new Error("disk full"));
    expect(t.controller.state).toMatchObject({
      phase: "complete",
      liveText: "Hello world.",
      pasteStatus: "Transcript kept in Parlune",
      pasteOutcome: "kept",
      statusMessage: `${line} Transcript is shown here, but paste/copy failed (no window; clipboard fallback failed: Clipboard copy failed.) and history could not be saved (disk full).`,
    });
    expect(t.h.usage.find((u) => u.event === "dictation_failed")).toMatchObject({ stage: "paste", error: "no window" });
    expect(t.h.cues).toEqual(["start", "stop", "success"]);
    // and paste-last still reaches it
    t.h.answers.paste = { pasted: true, copied: true, method: "windows-sendinput" };
    await t.controller.pasteLastTranscript();
    expect(t.argsOf("paste", 1)).toEqual(["Hello world.", null]);
  });

  it("gives a recording of 400 ms one second", async () => {
    const t = makeHarness();
    t.h.answers.handle = { capturedDurationMs: 400 };
    await dictate(t);
    expect(t.h.saved[0]?.durationSeconds).toBe(1);
  });
});

describe("pasteLastTranscript", () => {
  it.each([
    { name: "the last finalized text first", last: "final", newest: "saved", live: "live", retention: "keep-100", pasted: "final" },
    { name: "the newest saved session next", last: "", newest: "saved", live: "live", retention: "keep-100", pasted: "saved" },
    { name: "the live text with history off", last: "", newest: "saved", live: "live", retention: "off", pasted: "live" },
  ] as const)("pastes $name", async ({ last, newest, live, retention, pasted }) => {
    const t = makeHarness({ settings: { historyRetention: retention } });
    t.controller.setLastFinalizedText(last);
    t.h.newestSession = newest;
    t.controller.setLiveText(live);
    await t.controller.pasteLastTranscript();
    expect(t.argsOf("paste")).toEqual([pasted, null]);
    expect(t.controller.state).toMatchObject({ phase: "complete", pasteStatus: "Pasted last transcript", pasteOutcome: "pasted", statusMessage: "Last transcript sent to the active app." });
  });

  // The microphone may still be live: the phase stays what the dictation made it.
  it.each([
    { moment: "while the microphone opens", held: ["startRecorder"], phase: "recording" },
    { moment: "while recording", held: [], phase: "recording" },
    { moment: "while transcribing", held: ["transcribeLocal"], phase: "processing" },
  ] as const)("pastes $moment and leaves the phase alone", async ({ held, phase }) => {
    const t = makeHarness();
    t.controller.setLastFinalizedText("Earlier words.");
    t.hold(...held);
    void t.controller.beginDictation();
    await settle();
    if (phase === "processing") {
      void t.controller.finishDictation();
      await settle();
    }
    expect(t.controller.state.phase).toBe(phase);
    await t.controller.pasteLastTranscript();
    expect(t.argsOf("paste")).toEqual(["Earlier words.", null]);
    expect(t.controller.state).toMatchObject({ phase, pasteStatus: "Pasted last transcript", statusMessage: "Last transcript sent to the active app." });
    expect(t.controller.isRecording).toBe(phase === "recording");
  });

  it("says so when there is nothing to paste", async () => {
    const t = makeHarness({ settings: { historyRetention: "off" } });
    t.controller.setLiveText("   ");
    await t.controller.pasteLastTranscript();
    expect(t.count("paste")).toBe(0);
    expect(t.controller.state).toMatchObject({ phase: "idle", statusMessage: "No transcript available to paste yet." });
  });

  it.each([
    [{ pasted: false, copied: true, method: "clipboard" }, "Last transcript copied to clipboard. Paste it in the target app."],
    [new Error(""), "Unable to paste last transcript."],
  ])("reports %j", async (answer, status) => {
    const t = makeHarness();
    t.controller.setLastFinalizedText("text");
    t.h.answers.paste = answer;
    await t.controller.pasteLastTranscript();
    expect(t.controller.state.statusMessage).toBe(status);
    expect(t.count("copy")).toBe(0);
    expect(t.h.cues).toEqual([]);
  });
});

describe("mode changes", () => {
  it("a switch to Nimbra while recording on the device keeps the dictation on the device", async () => {
    const t = makeHarness();
    await recording(t);
    t.h.settings = { ...t.h.settings, transcriptionMode: "nimbra", nimbraConsentAccepted: true };
    t.controller.modeSwitched();
    t.controller.transcriptionModeChanged();
    expect(t.controller.state.phase).toBe("recording");
    await t.controller.finishDictation();
    await settle();
    expect(t.count("transcribeLocal")).toBe(1);
    expect(t.controller.state.phase).toBe("complete");
    t.controller.modeSwitched();
    expect(t.controller.state).toMatchObject({ phase: "idle", statusMessage: "", pasteStatus: "", pasteOutcome: null });
  });

  it("a mode change lifts a blocked start", async () => {
    const t = makeHarness({ status: checkingStatus });
    await t.controller.beginDictation();
    t.controller.transcriptionModeChanged();
    expect(t.controller.state).toMatchObject({ phase: "idle", blockedReason: null, statusMessage: "" });
  });
});
