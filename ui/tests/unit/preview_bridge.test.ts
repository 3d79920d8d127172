import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as commands from "../../src/bridge/commands";
import { newLocalId } from "../../src/bridge/local_id";
import { currentWindowLabel, invokeCommand, isDesktopRuntime } from "../../src/bridge/native_bridge";
import type { LocalSession } from "../../src/bridge/native_types";
import { listPreviewSessions, previewSessionsKey } from "../../src/bridge/preview_sessions";
import { asMicrophoneDisconnected, MicrophoneDisconnectedError, startRecorder } from "../../src/bridge/recorder";
import { MemoryStorage } from "./memory_storage";

let store: MemoryStorage;
beforeEach(() => {
  store = new MemoryStorage();
  vi.stubGlobal("localStorage", store);
});
afterEach(() => vi.unstubAllGlobals());

const session = (id: string, createdAt = "2026-01-01T00:00:00.000Z"): LocalSession => ({
  id,
  title: "t",
  mode: "message",
  language: "en",
  privacyMode: "local-only",
  provider: "local-whisper",
  createdAt,
  durationSeconds: 1,
  wordCount: 2,
  rawText: "raw",
  text: "text",
});

describe("web preview answers", () => {
  it("is not the desktop runtime without a bridge", () => {
    expect(isDesktopRuntime()).toBe(false);
    expect(currentWindowLabel()).toBe("main");
  });

  const failures: Array<[string, () => Promise<unknown>, string]> = [
    ["open_permission_settings", () => commands.openPermissionSettings("microphone"), "Opening system permission settings requires the desktop app runtime."],
    ["benchmark_tier", () => commands.benchmarkTier("tiny"), "Benchmark requires the desktop app runtime."],
    ["select_quiren_model", () => commands.selectQuirenModel("tiny"), "Quiren model selection requires the desktop app runtime."],
    ["download_quiren_model", () => commands.downloadQuirenModel("tiny"), "Quiren model download requires the desktop app runtime."],
    ["import_quiren_model", () => commands.importQuirenModel("tiny", "/x"), "Quiren model import requires the desktop app runtime."],
    ["delete_quiren_model", () => commands.deleteQuirenModel("tiny"), "Quiren model deletion requires the desktop app runtime."],
    ["transcribe_quiren", () => commands.transcribeQuiren(new Blob([], { type: "audio/wav" }), { language: "en", dictionary: [], mode: "message", source: "microphone", profile: "fast" }), "Quiren requires the desktop app runtime."],
    ["nimbra_transcription_request", () => commands.nimbraTranscriptionRequest("https://x", {}, {}), "Native Nimbra transcription requires the desktop app runtime."],
    ["updater_install", () => commands.updaterInstall(), "Installing updates requires the desktop app runtime."],
    ["set_launch_at_login", () => commands.setLaunchAtLogin(true), "Start at login requires the desktop app runtime."],
    ["open_data_folder", () => commands.openDataFolder(), "Opening the data folder requires the desktop app runtime."],
  ];
  it.each(failures)("%s fails with its text", async (_name, call, text) => {
    await expect(call()).rejects.toThrow(text);
  });

  const answers: Array<[string, () => Promise<unknown>, unknown]> = [
    ["request_permissions", () => commands.requestPermissions(), { microphone: "web-preview", accessibility: "web-preview", pasteAutomation: "clipboard-only" }],
    ["clipboard_marker", () => commands.clipboardMarker(), null],
    ["detect_gpu", () => commands.detectGpu(), []],
    ["cancel_quiren_download", () => commands.cancelQuirenDownload("tiny"), false],
    ["updater_check_now", () => commands.updaterCheckNow(), { kind: "upToDate", info: null, error: null }],
    ["launch_at_login_status", () => commands.launchAtLoginStatus(), "unsupported"],
    ["list_input_devices", () => commands.listInputDevices(), null],
    ["data_locations", () => commands.dataLocations(), null],
    ["write_runnable_tiers", () => commands.writeRunnableTiers({} as never), undefined],
    ["rerun_benchmark", () => commands.rerunBenchmark(), undefined],
    ["tray_set_status", () => commands.traySetStatus("a", "b"), undefined],
    ["open_launch_at_login_settings", () => commands.openLaunchAtLoginSettings(), undefined],
  ];
  it.each(answers)("%s answers locally", async (_name, call, expected) => {
    await expect(call()).resolves.toEqual(expected);
  });

  it("answers the canned status, models and tiers", async () => {
    const status = await commands.quirenStatus();
    expect(status).toMatchObject({ ready: false, modelId: "tiny", backendLabel: "CPU optimized", message: "Quiren requires the desktop app runtime." });
    expect(status.setupHint).toContain("download or import a local model in Settings -> Engine.");
    const models = await commands.quirenModels();
    expect(models.map((m) => m.id)).toEqual(["tiny", "base", "small", "medium-q5_0", "large-v3-turbo-q5_0", "large-v3-turbo", "large-v3"]);
    expect(models.every((m) => !m.installed && !m.selected)).toBe(true);
    const tiers = await commands.runnableTiers();
    expect(tiers.slow).toEqual({ modelId: "large-v3", realtimeFactor: 3.2, predicted: true, downloaded: false, withinBudget: false });
    const calibrated = await commands.finalizeCalibration(0.5, "tiny");
    expect(calibrated.slow.realtimeFactor).toBe(2.5);
    expect(calibrated.fingerprint).toBe("web-preview");
  });

  it.each([
    [12, "gpuHigh"],
    [10, "gpuHigh"],
    [8, "cpuStrong"],
    [6, "cpuStrong"],
    [4, "cpuWeak"],
  ])("hardware profile with %i cores is %s", async (cores, cls) => {
    vi.stubGlobal("navigator", { hardwareConcurrency: cores, deviceMemory: 8 });
    const profile = await commands.hardwareProfile();
    expect(profile).toMatchObject({ platform: "web", arch: "browser", cpuCores: cores, performanceClass: cls, memoryTotalBytes: 8 * 1024 ** 3 });
  });

  it("reports the network check as desktop-only", async () => {
    const report = await commands.networkDiagnosticsCheck();
    expect(report).toMatchObject({ summary: "ok", message: "Connection checks are only available in the desktop app.", items: [] });
  });

  it("copies through the browser clipboard and reports not pasted", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    await expect(commands.pasteText("hello", null)).resolves.toEqual({ pasted: false, copied: true, method: "clipboard" });
    expect(writeText).toHaveBeenCalledWith("hello");
  });

  it("reports a clipboard without any copy facility", async () => {
    vi.stubGlobal("navigator", {});
    await expect(commands.copyText("x")).rejects.toThrow("Clipboard copy is not available in this preview.");
  });

  it("refuses a recording that is not WAV before anything else", async () => {
    vi.stubGlobal("window", { webkit: { messageHandlers: { parlune: { postMessage: vi.fn() } } } });
    await expect(
      commands.transcribeQuiren(new Blob([], { type: "audio/webm" }), { language: "en", dictionary: [], mode: "m", source: "s", profile: "p" }),
    ).rejects.toThrow("Quiren expects a WAV recording. Restart recording in Local only mode.");
  });
});

describe("preview history", () => {
  it("deletes a stored value that is not an array", async () => {
    store.setItem(previewSessionsKey, JSON.stringify({ a: 1 }));
    await expect(commands.listSessions()).resolves.toEqual([]);
    expect(store.getItem(previewSessionsKey)).toBeNull();
  });

  it("drops invalid entries and writes the rest back", () => {
    const bad = [{ ...session("b"), rawText: null }, { ...session("c"), language: "auto" }];
    store.setItem(previewSessionsKey, JSON.stringify([session("a"), ...bad]));
    expect(listPreviewSessions().map((s) => s.id)).toEqual(["a"]);
    expect(JSON.parse(store.getItem(previewSessionsKey) as string)).toHaveLength(1);
  });

  it("moves a saved session with a known id to the front and keeps 100", async () => {
    for (let i = 0; i < 100; i++) await commands.saveSession(session(`s${i}`));
    await commands.saveSession(session("s50"));
    const listed = await commands.listSessions();
    expect(listed).toHaveLength(100);
    expect(listed[0]?.id).toBe("s50");
    await commands.saveSession(session("new"));
    const after = await commands.listSessions();
    expect(after).toHaveLength(100);
    expect(after.map((s) => s.id)).not.toContain("s0");
  });

  it("prunes by count in stored order when no age is given", async () => {
    for (const id of ["a", "b", "c"]) await commands.saveSession(session(id));
    await expect(commands.pruneSessions(null, 2)).resolves.toEqual({ deleted: 1 });
    expect((await commands.listSessions()).map((s) => s.id)).toEqual(["c", "b"]);
  });

  it("prunes by age against the ISO text", async () => {
    await commands.saveSession(session("old", "2000-01-01T00:00:00.000Z"));
    await commands.saveSession(session("fresh", new Date().toISOString()));
    await expect(commands.pruneSessions(30, 100)).resolves.toEqual({ deleted: 1 });
    expect((await commands.listSessions()).map((s) => s.id)).toEqual(["fresh"]);
  });

  it("deletes one and clears all", async () => {
    await commands.saveSession(session("a"));
    await commands.deleteSession("a");
    expect(store.getItem(previewSessionsKey)).toBeNull();
    await commands.saveSession(session("b"));
    await commands.clearSessions();
    expect(await commands.listSessions()).toEqual([]);
  });
});

describe("desktop bridge", () => {
  function fakeBridge(answer: (message: { cmd: string; args: unknown }) => unknown) {
    const postMessage = vi.fn(async (text: string) => JSON.stringify(answer(JSON.parse(text))));
    vi.stubGlobal("window", { webkit: { messageHandlers: { parlune: { postMessage } } }, __parlune_window: "companion" });
    return postMessage;
  }

  it("sends name and arguments and reads the reply", async () => {
    const post = fakeBridge(({ cmd }) => ({ ok: true, value: cmd }));
    await expect(invokeCommand("quiren_status")).resolves.toBe("quiren_status");
    expect(JSON.parse(post.mock.calls[0]?.[0] as string)).toEqual({ cmd: "quiren_status", args: {} });
    expect(isDesktopRuntime()).toBe(true);
    expect(currentWindowLabel()).toBe("companion");
  });

  it("rejects with the native text", async () => {
    fakeBridge(() => ({ ok: false, error: "No active native recording was found." }));
    await expect(invokeCommand("stop_native_recording")).rejects.toBe("No active native recording was found.");
  });

  it("sends the paste marker as null when none was taken", async () => {
    const post = fakeBridge(() => ({ ok: true, value: { pasted: true, copied: true, method: "windows-sendinput" } }));
    await commands.pasteText("x", null);
    expect(JSON.parse(post.mock.calls[0]?.[0] as string).args).toEqual({ text: "x", expectedClipboardMarker: null });
  });

  it("sends no modelId to transcription when none is chosen", async () => {
    const post = fakeBridge(() => ({ ok: true, value: { text: "hello" } }));
    const blob = new Blob([new Uint8Array([1, 2, 3])], { type: "audio/wav" });
    await expect(
      commands.transcribeQuiren(blob, { language: "en", dictionary: [" Node.js ", "a", "AI"], mode: "message", source: "microphone", profile: "fast" }),
    ).resolves.toBe("hello");
    const args = JSON.parse(post.mock.calls[0]?.[0] as string).args;
    expect(args).not.toHaveProperty("modelId");
    expect(args).toMatchObject({ audioBase64: "AQID", promptTerms: ["Node.js", "AI"] });
  });

  it("sends the stopped recording back for transcription as the text it came in", async () => {
    const post = fakeBridge(({ cmd }) => {
      if (cmd === "start_native_recording") return { ok: true, value: { startedAt: 5, sampleRate: 48000, deviceName: null, requestedDeviceMissing: false } };
      if (cmd === "stop_native_recording") return { ok: true, value: { audioBase64: "UklGRgABAg==", mimeType: "audio/wav", startedAt: 5, durationMs: 1200 } };
      return { ok: true, value: { text: "hello" } };
    });
    const handle = await startRecorder("microphone");
    const recording = await handle.stop();
    expect(handle.capturedDurationMs).toBe(1200);
    await commands.transcribeQuiren(recording, { language: "en", dictionary: [], mode: "message", source: "microphone", profile: "fast" });
    expect(JSON.parse(post.mock.calls[2]?.[0] as string).args.audioBase64).toBe("UklGRgABAg==");
  });

  it("maps Nimbra headers to authorization and user id", async () => {
    const post = fakeBridge(() => ({ ok: true, value: { status: 200, body: {} } }));
    await commands.nimbraTranscriptionRequest("https://api", { authorization: "Bearer t", "x-user-id": "u1" }, { a: 1 });
    expect(JSON.parse(post.mock.calls[0]?.[0] as string).args).toEqual({ apiBaseUrl: "https://api", authorization: "Bearer t", userId: "u1", body: { a: 1 } });
  });

  it("turns the disconnect text into MicrophoneDisconnectedError on stop", async () => {
    fakeBridge(({ cmd }) =>
      cmd === "start_native_recording"
        ? { ok: true, value: { startedAt: 0, sampleRate: 16000, deviceName: "USB Mic", requestedDeviceMissing: "yes" } }
        : { ok: false, error: "The microphone USB Mic was disconnected during recording. Reconnect it, or choose another one in Settings › Engine, and try again." },
    );
    const handle = await startRecorder("microphone", undefined, { deviceName: "USB Mic" });
    expect(handle.requestedDeviceMissing).toBe(false);
    expect(handle.startedAt).toBeGreaterThan(0);
    const error = await handle.stop().catch((e) => e);
    expect(error).toBeInstanceOf(MicrophoneDisconnectedError);
    expect(error.deviceName).toBe("USB Mic");
    expect(error.name).toBe("MicrophoneDisconnectedError");
  });
});

describe("asMicrophoneDisconnected", () => {
  it("does not match the sentence without a device name", () => {
    expect(asMicrophoneDisconnected("The microphone was disconnected during recording. Reconnect it.")).toBeNull();
  });
  it("keeps an existing error", () => {
    const e = new MicrophoneDisconnectedError("A", "x");
    expect(asMicrophoneDisconnected(e)).toBe(e);
  });
});

describe("newLocalId", () => {
  it("is prefix, base-36 time and a short random tail", () => {
    expect(newLocalId("term")).toMatch(/^term_[0-9a-z]+_[0-9a-z]{0,8}$/);
  });
});
