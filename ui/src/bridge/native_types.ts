// The JSON forms of the native commands' results, as the page reads them.

export type BackendKind = "cpu" | "vulkan" | "metal";

export interface QuirenStatus {
  ready: boolean;
  binaryPath: string | null;
  modelPath: string | null;
  modelId: string;
  modelName: string;
  backend: string;
  backendLabel: string;
  accelerationStatus: string;
  gpuDetected: boolean;
  gpuBackendAvailable: boolean;
  message: string;
  setupHint: string;
}

export interface ModelCatalogEntry {
  id: string;
  label: string;
  useCase: string;
  speed: string;
  quality: string;
  sizeLabel: string;
  notes: string;
  installed: boolean;
  selected: boolean;
  path: string | null;
  sizeBytes: number | null;
}

export type PerformanceClass = "gpuHigh" | "cpuStrong" | "cpuWeak";

export interface HardwareProfile {
  platform: string;
  arch: string;
  cpuCores: number;
  memoryTotalBytes?: number | null;
  accelerators: string[];
  performanceClass: PerformanceClass;
  recommendedModelId: string;
  recommendedProfile: string;
  reason: string;
}

export interface GpuInfo {
  name: string;
  vramBytes: number | null;
}

export interface TierAssignment {
  modelId: string;
  realtimeFactor: number;
  predicted: boolean;
  downloaded: boolean;
  withinBudget: boolean;
}

export interface RunnableTiers {
  fast: TierAssignment;
  medium: TierAssignment;
  slow: TierAssignment;
  fingerprint: string;
  benchmarkedAt: string;
}

export type SessionMode = "dictation" | "email" | "message" | "raw" | "prompt";

export interface LocalSession {
  id: string;
  title: string;
  mode: SessionMode;
  language: string;
  privacyMode: "local-only" | "nimbra";
  provider: "local-whisper" | "nimbra";
  createdAt: string;
  durationSeconds: number;
  wordCount: number;
  rawText?: string;
  text: string;
}

export interface ClipboardMarker {
  kind: string;
  signature: string;
}

export interface PasteResult {
  pasted: boolean;
  copied: boolean;
  method: string;
}

export interface CopyResult {
  copied: boolean;
  method: string;
}

export interface PruneResult {
  deleted: number;
}

export interface PermissionStatuses {
  microphone: string;
  accessibility: string;
  pasteAutomation: string;
  microphoneNative?: string;
  // The targets this desktop has a settings program for; absent where every target has one.
  settingsPages?: string[];
}

export interface UpdateCheckResult {
  kind: string;
  info: unknown;
  error: string | null;
}

export interface DiagnosticItem {
  id: string;
  label: string;
  status: string;
  message: string;
  detail: string;
  code: string;
  statusCode: number | null;
}

export interface DiagnosticsReport {
  checkedAt: string;
  summary: string;
  message: string;
  items: DiagnosticItem[];
}

export interface InputDeviceList {
  defaultName: string | null;
  devices: string[];
}

export interface HttpReply {
  status: number;
  body: unknown;
}

export interface RecordingStarted {
  startedAt: number;
  sampleRate: number;
  deviceName: string | null;
  requestedDeviceMissing: boolean;
}

export interface RecordingResult {
  audioBase64: string;
  mimeType: string;
  startedAt: number;
  durationMs: number;
}

export const speechLanguages = ["en", "de", "fr", "es", "it", "nl", "pt", "zh", "ja", "ko", "vi"] as const;
export type SpeechLanguage = (typeof speechLanguages)[number];

export function isSpeechLanguage(value: unknown): value is SpeechLanguage {
  return typeof value === "string" && (speechLanguages as readonly string[]).includes(value);
}

export interface LocalTranscriptionResult {
  text: string;
  durationMs: number;
  binaryPath: string;
  modelPath: string;
  backend: string;
  backendLabel: string;
}
