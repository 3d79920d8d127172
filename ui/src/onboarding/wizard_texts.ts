// The wizard's texts that depend on data: the hardware lines, the recommendation, the ready
// summary, the shortcut test's status line, the microphone choice and the setup error split. Plain
// functions, so every wording is checked without a page.
import type { GpuInfo, HardwareProfile, InputDeviceList, ModelCatalogEntry, RunnableTiers } from "../bridge/native_types";
import type { Texts } from "../texts/texts_en";
import type { TestPhase, WizardState } from "./wizard_state";
import { shortcutInSentence } from "../hotkeys/shortcut_format";

export function scanLines(profile: HardwareProfile, gpus: GpuInfo[]): string[] {
  const memory = profile.memoryTotalBytes;
  const ram = typeof memory === "number" && memory > 0 ? `${Math.round(memory / 1024 ** 3)} GB` : "Unknown";
  const gpu = gpus.length === 0 ? "Not detected" : gpus[0].name || "Unknown";
  return [`CPU · ${profile.cpuCores} cores`, `RAM · ${ram}`, `GPU · ${gpu}`];
}

export interface Recommendation {
  label: string;
  // " · ~469 MB" when the catalogue knows the size, else empty.
  size: string;
  reason: string;
}

export function recommendation(profile: HardwareProfile, models: ModelCatalogEntry[]): Recommendation {
  const row = models.find((m) => m.id === profile.recommendedModelId);
  return {
    label: row?.label || profile.recommendedModelId,
    size: row?.sizeLabel ? ` · ${row.sizeLabel}` : "",
    reason: profile.reason ? ` — ${profile.reason}` : " — best balance for your hardware.",
  };
}

export function modelListNote(failure: string): string {
  const text = failure.trim();
  return `Model details are unavailable.${text ? ` ${text}` : ""} Setup can continue with the recommended model id.`;
}

// A native failure may carry its technical part on a second line starting "Details: ".
export function splitErrorDetails(text: string): { error: string; detail: string | null } {
  const marker = "\nDetails: ";
  const at = text.indexOf(marker);
  if (at < 0) return { error: text, detail: null };
  return { error: text.slice(0, at), detail: text.slice(at + marker.length) };
}

export function primaryLabel(state: Pick<WizardState, "working" | "workingLabel" | "error" | "pausedModelId">): string {
  if (state.working) return state.workingLabel || "Working...";
  if (state.error) return "Try setup again";
  if (state.pausedModelId) return "Resume download";
  return "Download & set up";
}

// The ready summary in three parts, the tier name between the first two shown in bold.
export interface ReadySummary {
  before: string;
  bold: string;
  after: string;
}

function joinNames(names: string[]): string {
  if (names.length === 1) return names[0];
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

export function readySummary(tiers: RunnableTiers): ReadySummary {
  const smooth = tiers.medium.withinBudget;
  const others = [
    ...(tiers.fast.withinBudget ? ["Fast"] : []),
    ...(tiers.slow.withinBudget ? ["Quality"] : []),
  ];
  let after = smooth ? " smoothly." : " tier is ready, but it may run slowly.";
  if (others.length) after += ` ${joinNames(others)} ${others.length === 1 ? "is" : "are"} also available.`;
  else after += " Other tiers may run slowly on this hardware.";
  if (!tiers.slow.withinBudget) after += " Quality may run slowly on this hardware.";
  return { before: smooth ? "Your computer can run " : "Your recommended ", bold: "Medium", after };
}

export function shortcutText(shortcut: string, platform?: string | null): string {
  return shortcutInSentence(shortcut, platform);
}

export type Tone = "waiting" | "error" | "success";

const retryHint = "It may be used by another app or the system. Try a different shortcut.";

export function hotkeyTestMessage(
  phase: TestPhase,
  shortcut: string,
  mode: "toggle" | "hold",
  platform?: string | null,
): { tone: Tone; text: string } | null {
  const s = shortcutText(shortcut, platform);
  const hold = mode === "hold";
  switch (phase) {
    case "idle":
    case "rebinding":
      return null;
    case "arming":
      return { tone: "waiting", text: "Getting your shortcut ready…" };
    case "waiting":
      return { tone: "waiting", text: hold ? `Hold ${s} and speak, then release to stop.` : `Press ${s} to start, then press again to stop.` };
    case "preparing":
      return { tone: "waiting", text: "Opening the microphone. Allow microphone access if asked, then wait for Recording." };
    case "recording":
      return {
        tone: "waiting",
        text: hold
          ? "Recording. Say a short sentence, then release the shortcut to stop. This test stops after 30 seconds at most."
          : `Recording. Say a short sentence, then press ${s} again to stop. This test stops after 30 seconds at most.`,
      };
    case "processing":
      return { tone: "waiting", text: "Turning your recording into text on this device…" };
    case "no-speech":
      return {
        tone: "error",
        text: "The shortcut worked, but Parlune heard no words. Check that your microphone is selected and not muted, then say a short sentence and try again.",
      };
    case "capture-failed":
      return { tone: "error", text: "The shortcut worked, but recording failed. Check microphone permission and your input device, then try again." };
    case "transcription-failed":
      return { tone: "error", text: "Recording finished, but Local transcription failed. Check the model in Settings → Local Engine, then try again." };
    case "passed":
      return { tone: "success", text: "Your hotkey works and Local recognized your words. Review the result below." };
    case "unavailable":
      return { tone: "error", text: `${s} could not be reserved. ${retryHint}` };
    case "timeout":
      return { tone: "error", text: `Parlune did not react to ${s}. ${retryHint}` };
  }
}

export interface MicrophoneOption {
  // The stored name; "" stands for the system default (stored as null).
  value: string;
  label: string;
}

export function microphoneOptions(devices: InputDeviceList, chosen: string | null, texts: Texts["microphone"]): MicrophoneOption[] {
  const options: MicrophoneOption[] = [{ value: "", label: texts.systemDefault(devices.defaultName) }];
  for (const name of devices.devices) options.push({ value: name, label: name });
  if (chosen && !devices.devices.includes(chosen)) options.push({ value: chosen, label: texts.notConnected(chosen) });
  return options;
}
