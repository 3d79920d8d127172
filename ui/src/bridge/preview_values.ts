// Canned answers of the web preview, where no native half exists. They describe a machine that has
// not been set up, so every view renders without pretending that dictation works.
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus, RunnableTiers } from "./native_types";

export const previewStatus: QuirenStatus = {
  ready: false,
  binaryPath: null,
  modelPath: null,
  modelId: "tiny",
  modelName: "Tiny",
  backend: "cpu",
  backendLabel: "CPU optimized",
  accelerationStatus: "cpu-active",
  gpuDetected: false,
  gpuBackendAvailable: false,
  message: "Quiren requires the desktop app runtime.",
  setupHint: "Open the Parlune desktop app, then download or import a local model in Settings -> Engine.",
};

const catalog: Array<Omit<ModelCatalogEntry, "installed" | "selected" | "path" | "sizeBytes">> = [
  { id: "tiny", label: "Tiny", useCase: "Smoke test / very old machines", speed: "Fastest", quality: "Low", sizeLabel: "~75 MB", notes: "Use only to test permissions and end-to-end flow." },
  { id: "base", label: "Base", useCase: "Ultra-fast short dictation", speed: "Very fast", quality: "Basic", sizeLabel: "~142 MB", notes: "Good for quick feasibility checks; weaker on names and mixed language." },
  { id: "small", label: "Small", useCase: "Quiren default dictation", speed: "Fast", quality: "Good", sizeLabel: "~469 MB", notes: "Best first local model for resource-aware dictation testing." },
  { id: "medium-q5_0", label: "Medium Q5", useCase: "Longer dictation and CPU-friendly higher accuracy", speed: "Moderate", quality: "Better", sizeLabel: "~540 MB", notes: "Quantized model for better local dictation without a large memory footprint." },
  { id: "large-v3-turbo-q5_0", label: "Large v3 Turbo Q5", useCase: "Recommended high-end local dictation", speed: "Moderate", quality: "High", sizeLabel: "~600 MB", notes: "Best balance for strong local dictation on Apple Silicon and capable Windows machines." },
  { id: "large-v3-turbo", label: "Large v3 Turbo", useCase: "Fast high-quality transcription", speed: "Slower", quality: "High", sizeLabel: "~1.6 GB", notes: "Fast and strong, but pruned for speed; not the highest-accuracy Whisper option." },
  { id: "large-v3", label: "Large v3", useCase: "Highest accuracy local transcription", speed: "Slowest", quality: "Highest", sizeLabel: "~3.1 GB", notes: "Use when quality matters more than disk, memory, and latency." },
];

export function previewModels(): ModelCatalogEntry[] {
  return catalog.map((row) => ({ ...row, installed: false, selected: false, path: null, sizeBytes: null }));
}

interface BrowserFacts {
  hardwareConcurrency?: number;
  deviceMemory?: number;
}

export function previewHardwareProfile(nav: BrowserFacts | undefined = globalThis.navigator as BrowserFacts | undefined): HardwareProfile {
  const reported = nav?.hardwareConcurrency;
  const cores = typeof reported === "number" && Number.isFinite(reported) && reported > 0 ? Math.floor(reported) : 4;
  const memory = nav?.deviceMemory;
  const profile: HardwareProfile = {
    platform: "web",
    arch: "browser",
    cpuCores: cores,
    accelerators: [],
    performanceClass: cores >= 10 ? "gpuHigh" : cores >= 6 ? "cpuStrong" : "cpuWeak",
    recommendedModelId: "tiny",
    recommendedProfile: "fast",
    reason: "The browser preview cannot measure this machine; the desktop app checks the hardware itself.",
  };
  if (typeof memory === "number" && Number.isFinite(memory) && memory > 0) profile.memoryTotalBytes = memory * 1024 ** 3;
  return profile;
}

export function previewTiers(): RunnableTiers {
  return {
    fast: { modelId: "tiny", realtimeFactor: 0.3, predicted: true, downloaded: true, withinBudget: true },
    medium: { modelId: "tiny", realtimeFactor: 0.3, predicted: false, downloaded: true, withinBudget: true },
    slow: { modelId: "large-v3", realtimeFactor: 3.2, predicted: true, downloaded: false, withinBudget: false },
    fingerprint: "web-preview",
    benchmarkedAt: "",
  };
}

export function previewCalibratedTiers(factor: number): RunnableTiers {
  return {
    fast: { modelId: "tiny", realtimeFactor: factor, predicted: true, downloaded: true, withinBudget: true },
    medium: { modelId: "tiny", realtimeFactor: factor, predicted: false, downloaded: true, withinBudget: true },
    slow: { modelId: "large-v3", realtimeFactor: 5 * factor, predicted: true, downloaded: false, withinBudget: false },
    fingerprint: "web-preview",
    benchmarkedAt: new Date().toISOString(),
  };
}
