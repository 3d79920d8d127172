// The one flat record the main window sends the companion overlay, and the pure function that
// condenses the dictation state into it. The overlay renders it as received, so every text it shows
// is decided here: the companion text keys come from the display language, the rest is English.
import { countWords } from "../cleanup/word_count";
import type { SpeechLanguage } from "../bridge/native_types";
import { en } from "../texts/texts_en";
import { shortenText } from "./text_cut";

export type CompanionPhase = "idle" | "recording" | "processing" | "complete" | "blocked" | "error";
export type CompanionEngine = "local" | "nimbra";
export type CompanionMotion = "quiet" | "natural" | "lively" | "off";
export type PasteOutcome = "pasted" | "copied" | "kept";
export type CompanionCopy = typeof en.companion;

export interface EngineBadge {
  label: string;
  aria: string;
  tone: "local" | "local-locked" | "nimbra";
}

export interface CompanionSnapshot {
  enabled: boolean;
  displayMode: "card" | "pet";
  avatar: string;
  motion: CompanionMotion;
  customAvatarDataUrl?: string;
  customAvatarName?: string;
  phase: CompanionPhase;
  hotkey: string;
  title: string;
  detail: string;
  summary: string;
  transcriptPreview: string;
  pasteStatus: string;
  recordingStartedAt?: number;
  wordCount: number;
  selectedMode: CompanionEngine;
  activeEngine: CompanionEngine | null;
  nimbraLocked: boolean;
  blockedReason?: "local-setup";
  engineBadge: EngineBadge;
  recordingLine: string;
  nextRecordingLine: string;
}

export interface CompanionSnapshotInput {
  enabled: boolean;
  displayMode: "card" | "pet";
  avatar: string;
  motion?: CompanionMotion | null;
  customAvatarDataUrl?: string | null;
  customAvatarName?: string | null;
  phase: string;
  hotkey: string;
  liveText: string;
  statusMessage: string;
  pasteStatus: string;
  pasteOutcome?: PasteOutcome | null;
  manualPasteKeys?: string;
  recordingStartedAt?: number | null;
  language: SpeechLanguage;
  selectedMode?: CompanionEngine | null;
  activeEngine?: CompanionEngine | null;
  nimbraLocked?: boolean | null;
  blockedReason?: "local-setup" | null;
  // False while the history is switched off: nothing is saved then, so the result line must not
  // say so.
  historyEnabled?: boolean;
  copy?: CompanionCopy;
}

const recordingPlaceholders = ["Recording locally.", "Recording for Nimbra."];

const collapse = (text: string) => text.replace(/\s+/g, " ").trim();

export function transcriptPreviewOf(liveText: string): string {
  const text = collapse(liveText);
  if (text === "" || recordingPlaceholders.some((p) => text.startsWith(p))) return "";
  return shortenText(text, 118, 115);
}

const words = (n: number) => `${n} ${n === 1 ? "word" : "words"}`;
const mentionsNimbra = (lower: string) => lower.includes("nimbra");
const isMicrophoneLost = (lower: string) => lower.includes("microphone") && lower.includes("disconnected");

function titleOf(phase: string, status: string, outcome: PasteOutcome | null, pasteKeys: string, copy: CompanionCopy): string {
  const lower = status.toLowerCase();
  switch (phase) {
    case "recording":
      return "Listening";
    case "processing":
      return "Transcribing";
    case "complete":
      if (outcome === "pasted") return "Pasted";
      if (outcome === "copied") return `Copied — press ${pasteKeys} to paste`;
      if (outcome === "kept") return "Kept in Parlune";
      return "Transcript ready";
    case "blocked":
      return copy.blockedLocalSetup;
    case "error":
      if (mentionsNimbra(lower)) return "Nimbra needs action";
      if (isMicrophoneLost(lower)) return "Microphone disconnected";
      if (lower.includes("microphone")) return "Microphone needs access";
      return "Needs attention";
    default:
      return "Standing by";
  }
}

export function errorDetailOf(status: string): string {
  const lower = status.toLowerCase();
  if (mentionsNimbra(lower)) {
    return ["network", "connection", "unavailable"].some((w) => lower.includes(w))
      ? "Check connection or use Local"
      : "Retry, or switch to Local";
  }
  if (isMicrophoneLost(lower)) return "Reconnect it, or choose another";
  if (lower.includes("microphone")) return "Check microphone permission";
  return shortenText(collapse(status), 68, 65) || "Check the main window";
}

function processingDetail(status: string, engine: CompanionEngine | null): string {
  const lower = status.toLowerCase();
  if (lower.includes("stopping recording")) return "Waiting for microphone";
  if (engine === "nimbra") return "Nimbra is working";
  if (engine === "local") return "Local engine is working";
  return mentionsNimbra(lower) ? "Nimbra is working" : "Local engine is working";
}

function completeDetail(count: number, outcome: PasteOutcome | null, historyEnabled: boolean): string {
  if (count === 0) {
    if (outcome === "pasted") return "Transcript pasted";
    if (outcome === "kept") return "Transcript kept in Parlune";
    return "Transcript copied";
  }
  return `${words(count)} ${historyEnabled ? "saved" : "captured"}. Looking sharp!`;
}

function detailOf(i: CompanionSnapshotInput, count: number, engine: CompanionEngine | null): string {
  switch (i.phase) {
    case "recording":
      return `${i.hotkey} to stop`;
    case "processing":
      return processingDetail(i.statusMessage, engine);
    case "complete":
      return completeDetail(count, i.pasteOutcome ?? null, i.historyEnabled !== false);
    case "blocked":
      return "Open Engine settings";
    case "error":
      return errorDetailOf(i.statusMessage);
    default:
      return `${i.hotkey} to record`;
  }
}

function summaryOf(i: CompanionSnapshotInput, preview: string, count: number, engine: CompanionEngine | null, copy: CompanionCopy): string {
  switch (i.phase) {
    case "recording":
      return engine === "nimbra" ? copy.recordingNimbra : "Parlune is recording locally.";
    case "processing":
      return i.statusMessage || "Processing audio on this device.";
    case "complete":
      return preview || `Captured ${words(count)}.`;
    case "blocked":
    case "error":
      return i.statusMessage || "Parlune needs a local engine check.";
    default:
      return "Local dictation is ready.";
  }
}

interface EngineLines {
  engineBadge: EngineBadge;
  recordingLine: string;
  nextRecordingLine: string;
}

export function engineLinesOf(phase: string, selected: CompanionEngine, active: CompanionEngine | null, locked: boolean, copy: CompanionCopy): EngineLines {
  const next: CompanionEngine = locked ? "local" : selected;
  const shown = active ?? next;
  const engineBadge: EngineBadge =
    shown === "nimbra"
      ? { label: copy.engineNimbra, aria: copy.engineNimbra, tone: "nimbra" }
      : locked
        ? { label: copy.engineLocal, aria: copy.engineLocalLocked, tone: "local-locked" }
        : { label: copy.engineLocal, aria: copy.engineLocal, tone: "local" };
  let recordingLine = "";
  if (active && phase === "processing") recordingLine = active === "nimbra" ? copy.processingNimbra : copy.processingLocal;
  if (active && phase === "recording") recordingLine = active === "nimbra" ? copy.recordingNimbra : copy.recordingLocal;
  let nextRecordingLine = "";
  if (active && next !== active) nextRecordingLine = next === "local" ? copy.nextRecordingLocal : copy.nextRecordingNimbra;
  return { engineBadge, recordingLine, nextRecordingLine };
}

const knownPhases: readonly string[] = ["idle", "recording", "processing", "complete", "blocked", "error"];

// The overlay at rest before the main page has said anything: an enabled card, nothing to show.
export const restingSnapshotInput: CompanionSnapshotInput = {
  enabled: true,
  displayMode: "card",
  avatar: "dog",
  phase: "idle",
  hotkey: "Ctrl+Shift+Space",
  liveText: "",
  statusMessage: "",
  pasteStatus: "",
  language: "en",
};

export function buildCompanionSnapshot(i: CompanionSnapshotInput): CompanionSnapshot {
  const copy = i.copy ?? en.companion;
  const phase = (knownPhases.includes(i.phase) ? i.phase : "idle") as CompanionPhase;
  const engine = i.activeEngine ?? null;
  const preview = transcriptPreviewOf(i.liveText);
  const count = preview === "" ? 0 : countWords(preview, i.language);
  const custom = i.avatar === "custom";
  const selectedMode = i.selectedMode ?? "local";
  const nimbraLocked = i.nimbraLocked ?? false;
  const snapshot: CompanionSnapshot = {
    enabled: i.enabled,
    displayMode: i.displayMode,
    avatar: i.avatar,
    motion: i.motion ?? "natural",
    ...(custom && i.customAvatarDataUrl ? { customAvatarDataUrl: i.customAvatarDataUrl } : {}),
    ...(custom && i.customAvatarName ? { customAvatarName: i.customAvatarName } : {}),
    phase,
    hotkey: i.hotkey,
    title: titleOf(i.phase, i.statusMessage, i.pasteOutcome ?? null, i.manualPasteKeys ?? "⌘V", copy),
    detail: detailOf(i, count, engine),
    summary: summaryOf(i, preview, count, engine, copy),
    transcriptPreview: preview,
    pasteStatus: i.pasteStatus,
    ...(i.phase === "recording" && typeof i.recordingStartedAt === "number" ? { recordingStartedAt: i.recordingStartedAt } : {}),
    wordCount: count,
    selectedMode,
    activeEngine: engine,
    nimbraLocked,
    ...(i.phase === "blocked" && i.blockedReason ? { blockedReason: i.blockedReason } : {}),
    ...engineLinesOf(i.phase, selectedMode, engine, nimbraLocked, copy),
  };
  return snapshot;
}
