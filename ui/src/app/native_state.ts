// The shell's reads of the native half: engine status, model list, hardware profile and permissions
// in one go. A read that fails keeps the value the shell had and is named in one status line, so a
// partial failure never blanks what was known.
import type { HardwareProfile, ModelCatalogEntry, PermissionStatuses, QuirenStatus } from "../bridge/native_types";

// What the shell shows until the engine status first arrives.
export const checkingEngineStatus: QuirenStatus = {
  ready: false,
  binaryPath: null,
  modelPath: null,
  modelId: "",
  modelName: "",
  backend: "cpu",
  backendLabel: "",
  accelerationStatus: "",
  gpuDetected: false,
  gpuBackendAvailable: false,
  message: "Checking local engine...",
  setupHint: "Download or import a local model to start local dictation.",
};

export interface NativeReads {
  quirenStatus(): Promise<QuirenStatus>;
  quirenModels(): Promise<ModelCatalogEntry[]>;
  hardwareProfile(): Promise<HardwareProfile>;
  readPermissionStatuses(): Promise<PermissionStatuses>;
}

export interface NativeStateSinks {
  // False once the page has gone away: nothing may change after that.
  live(): boolean;
  setStatus(status: QuirenStatus): void;
  setModels(models: ModelCatalogEntry[]): void;
  setProfile(profile: HardwareProfile): void;
  setPermissions(permissions: PermissionStatuses): void;
  // The usage statistics' microphone classification and permission events.
  reportPermissions(permissions: PermissionStatuses): void;
  setMessage(text: string): void;
}

export function nativeStateFailureLine(failed: string[]): string {
  return failed.length ? `Could not read: ${failed.join(", ")}.` : "";
}

// True when every read arrived.
export async function refreshNativeState(reads: NativeReads, sinks: NativeStateSinks): Promise<boolean> {
  const [status, models, profile, permissions] = await Promise.allSettled([
    reads.quirenStatus(),
    reads.quirenModels(),
    reads.hardwareProfile(),
    reads.readPermissionStatuses(),
  ]);
  if (!sinks.live()) return false;
  const failed: string[] = [];
  if (status.status === "fulfilled") sinks.setStatus(status.value);
  else failed.push("local engine status");
  if (models.status === "fulfilled") sinks.setModels(models.value);
  else failed.push("local models");
  if (profile.status === "fulfilled") sinks.setProfile(profile.value);
  else failed.push("hardware profile");
  if (permissions.status === "fulfilled") {
    sinks.setPermissions(permissions.value);
    sinks.reportPermissions(permissions.value);
  } else failed.push("permissions");
  if (failed.length) sinks.setMessage(nativeStateFailureLine(failed));
  return failed.length === 0;
}
