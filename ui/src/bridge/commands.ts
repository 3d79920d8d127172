// One wrapper per native command. Inside the desktop shell each sends exactly its arguments; in the
// web preview each answers locally or fails with a text ending "requires the desktop app runtime.".
import { copyToBrowserClipboard } from "./browser_clipboard";
import { invokeCommand, isDesktopRuntime } from "./native_bridge";
import type {
  ClipboardMarker,
  CopyResult,
  DiagnosticsReport,
  GpuInfo,
  HardwareProfile,
  HttpReply,
  InputDeviceList,
  LocalSession,
  LocalTranscriptionResult,
  ModelCatalogEntry,
  PasteResult,
  PermissionStatuses,
  PruneResult,
  QuirenStatus,
  RunnableTiers,
  UpdateCheckResult,
} from "./native_types";
import {
  clearPreviewSessions,
  deletePreviewSession,
  listPreviewSessions,
  prunePreviewSessions,
  savePreviewSession,
} from "./preview_sessions";
import { previewCalibratedTiers, previewHardwareProfile, previewModels, previewStatus, previewTiers } from "./preview_values";
import { promptTermsFromDictionary } from "../transcription/prompt_terms";
import { blobToBase64 } from "./wav_encoder";

const fail = (text: string) => Promise.reject(new Error(text));

export function requestPermissions(): Promise<PermissionStatuses> {
  if (!isDesktopRuntime())
    return Promise.resolve({ microphone: "web-preview", accessibility: "web-preview", pasteAutomation: "clipboard-only" });
  return invokeCommand("request_permissions");
}

export async function browserMicrophonePermission(): Promise<string | null> {
  try {
    const query = globalThis.navigator?.permissions?.query;
    if (typeof query !== "function") return null;
    const status = await globalThis.navigator.permissions.query({ name: "microphone" as PermissionName });
    const map: Record<string, string> = { granted: "granted", denied: "denied", prompt: "not-determined" };
    return map[status.state] ?? null;
  } catch {
    return null;
  }
}

export async function readPermissionStatuses(): Promise<PermissionStatuses> {
  const native = await requestPermissions();
  if (!isDesktopRuntime()) return native;
  const browser = await browserMicrophonePermission();
  const nativeMic = native.microphone;
  const microphone = nativeMic === "granted" || nativeMic === "denied" ? nativeMic : (browser ?? nativeMic);
  return { ...native, microphone, microphoneNative: nativeMic };
}

export function openPermissionSettings(target: string): Promise<void> {
  if (!isDesktopRuntime()) return fail("Opening system permission settings requires the desktop app runtime.");
  return invokeCommand("open_permission_settings", { target });
}

export async function openExternalUrl(url: string): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("open_external_url", { url });
  if (typeof window === "undefined") throw new Error("Opening external links requires a browser or desktop app runtime.");
  window.open(url, "_blank", "noopener,noreferrer");
}

export function clipboardMarker(): Promise<ClipboardMarker | null> {
  if (!isDesktopRuntime()) return Promise.resolve(null);
  return invokeCommand("clipboard_marker");
}

export async function pasteText(text: string, expectedClipboardMarker: ClipboardMarker | null): Promise<PasteResult> {
  if (isDesktopRuntime()) return invokeCommand("paste_text", { text, expectedClipboardMarker: expectedClipboardMarker ?? null });
  await copyToBrowserClipboard(text);
  return { pasted: false, copied: true, method: "clipboard" };
}

export async function copyText(text: string): Promise<CopyResult> {
  if (isDesktopRuntime()) return invokeCommand("copy_text", { text });
  await copyToBrowserClipboard(text);
  return { copied: true, method: "clipboard" };
}

export async function saveSession(session: LocalSession): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("save_session", { session });
  savePreviewSession(session);
}

export async function listSessions(): Promise<LocalSession[]> {
  if (isDesktopRuntime()) return invokeCommand("list_sessions");
  return listPreviewSessions();
}

export async function pruneSessions(maxAgeDays: number | null, maxCount: number): Promise<PruneResult> {
  if (isDesktopRuntime()) return invokeCommand("prune_sessions", { maxAgeDays, maxCount });
  return prunePreviewSessions(maxAgeDays, maxCount);
}

export async function clearSessions(): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("clear_sessions");
  clearPreviewSessions();
}

export async function deleteSession(sessionId: string): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("delete_session", { sessionId });
  deletePreviewSession(sessionId);
}

export async function quirenStatus(): Promise<QuirenStatus> {
  if (isDesktopRuntime()) return invokeCommand("quiren_status");
  return { ...previewStatus };
}

export async function quirenModels(): Promise<ModelCatalogEntry[]> {
  if (isDesktopRuntime()) return invokeCommand("quiren_models");
  return previewModels();
}

export async function hardwareProfile(): Promise<HardwareProfile> {
  if (isDesktopRuntime()) return invokeCommand("hardware_profile");
  return previewHardwareProfile();
}

export async function detectGpu(): Promise<GpuInfo[]> {
  if (isDesktopRuntime()) return invokeCommand("detect_gpu");
  return [];
}

export async function runnableTiers(): Promise<RunnableTiers> {
  if (isDesktopRuntime()) return invokeCommand("runnable_tiers");
  return previewTiers();
}

export async function writeRunnableTiers(tiers: RunnableTiers): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("write_runnable_tiers", { tiers });
}

export function benchmarkTier(modelId: string): Promise<number> {
  if (!isDesktopRuntime()) return fail("Benchmark requires the desktop app runtime.");
  return invokeCommand("benchmark_tier", { modelId });
}

export async function finalizeCalibration(measuredMediumRtf: number, mediumModelId: string): Promise<RunnableTiers> {
  if (isDesktopRuntime()) return invokeCommand("finalize_calibration", { measuredMediumRtf, mediumModelId });
  return previewCalibratedTiers(measuredMediumRtf);
}

export async function rerunBenchmark(): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("rerun_benchmark");
}

export function selectQuirenModel(modelId: string): Promise<QuirenStatus> {
  if (!isDesktopRuntime()) return fail("Quiren model selection requires the desktop app runtime.");
  return invokeCommand("select_quiren_model", { modelId });
}

export function downloadQuirenModel(modelId: string): Promise<QuirenStatus> {
  if (!isDesktopRuntime()) return fail("Quiren model download requires the desktop app runtime.");
  return invokeCommand("download_quiren_model", { modelId });
}

export async function cancelQuirenDownload(modelId: string): Promise<boolean> {
  if (isDesktopRuntime()) return invokeCommand("cancel_quiren_download", { modelId });
  return false;
}

export function importQuirenModel(modelId: string, sourcePath: string): Promise<QuirenStatus> {
  if (!isDesktopRuntime()) return fail("Quiren model import requires the desktop app runtime.");
  return invokeCommand("import_quiren_model", { modelId, sourcePath });
}

export function deleteQuirenModel(modelId: string): Promise<QuirenStatus> {
  if (!isDesktopRuntime()) return fail("Quiren model deletion requires the desktop app runtime.");
  return invokeCommand("delete_quiren_model", { modelId });
}

export interface TranscribeOptions {
  language: string;
  dictionary: string[];
  mode: string;
  source: string;
  profile: string;
  modelId?: string;
}

export async function transcribeQuiren(recording: Blob, options: TranscribeOptions): Promise<string> {
  return (await requestQuirenTranscription(recording, options)).text;
}

// The engine's whole answer, its own run time included.
export async function requestQuirenTranscription(
  recording: Blob,
  options: TranscribeOptions,
): Promise<LocalTranscriptionResult> {
  if (!isDesktopRuntime()) throw new Error("Quiren requires the desktop app runtime.");
  if (!recording.type.includes("wav")) throw new Error("Quiren expects a WAV recording. Restart recording in Local only mode.");
  const args: Record<string, unknown> = {
    audioBase64: await blobToBase64(recording),
    language: options.language,
    promptTerms: promptTermsFromDictionary(options.dictionary),
    mode: options.mode,
    source: options.source,
    profile: options.profile,
  };
  if (options.modelId) args.modelId = options.modelId;
  return invokeCommand<LocalTranscriptionResult>("transcribe_quiren", args);
}

export function nimbraTranscriptionRequest(
  apiBaseUrl: string,
  headers: Record<string, string>,
  body: unknown,
): Promise<HttpReply> {
  if (!isDesktopRuntime()) return fail("Native Nimbra transcription requires the desktop app runtime.");
  return invokeCommand("nimbra_transcription_request", {
    apiBaseUrl,
    authorization: headers["authorization"] ?? null,
    userId: headers["x-user-id"] ?? null,
    body,
  });
}

export async function updaterCheckNow(): Promise<UpdateCheckResult> {
  if (isDesktopRuntime()) return invokeCommand("updater_check_now");
  return { kind: "upToDate", info: null, error: null };
}

export function updaterInstall(): Promise<void> {
  if (!isDesktopRuntime()) return fail("Installing updates requires the desktop app runtime.");
  return invokeCommand("updater_install");
}

export async function networkDiagnosticsCheck(): Promise<DiagnosticsReport> {
  if (isDesktopRuntime()) return invokeCommand("network_diagnostics_check");
  return {
    checkedAt: new Date().toISOString(),
    summary: "ok",
    message: "Connection checks are only available in the desktop app.",
    items: [],
  };
}

export async function traySetStatus(statusLine: string, tooltip: string): Promise<void> {
  if (!isDesktopRuntime()) return;
  try {
    await invokeCommand("tray_set_status", { statusLine, tooltip });
  } catch {
    // the tray line is cosmetic
  }
}

export async function launchAtLoginStatus(): Promise<string> {
  if (isDesktopRuntime()) return invokeCommand("launch_at_login_status");
  return "unsupported";
}

export function setLaunchAtLogin(enabled: boolean): Promise<string> {
  if (!isDesktopRuntime()) return fail("Start at login requires the desktop app runtime.");
  return invokeCommand("set_launch_at_login", { enabled });
}

export async function openLaunchAtLoginSettings(): Promise<void> {
  if (isDesktopRuntime()) return invokeCommand("open_launch_at_login_settings");
}

export async function listInputDevices(): Promise<InputDeviceList | null> {
  if (isDesktopRuntime()) return invokeCommand("list_input_devices");
  return null;
}

export function openDataFolder(): Promise<void> {
  if (!isDesktopRuntime()) return fail("Opening the data folder requires the desktop app runtime.");
  return invokeCommand("open_data_folder");
}

export async function dataLocations(): Promise<unknown> {
  if (isDesktopRuntime()) return invokeCommand("data_locations");
  return null;
}
