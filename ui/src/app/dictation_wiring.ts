// The real dependencies of the dictation controller: the bridge's commands, the transcription
// requests, the cue player and the page's clock. The root hands in read access to what it holds
// (settings, engine status, model list, hardware profile, history) so the controller always reads
// the current values, never those of the render that created it.
import { clipboardMarker, copyText, pasteText, requestQuirenTranscription } from "../bridge/commands";
import { emitEventTo, isDesktopRuntime } from "../bridge/native_bridge";
import { newLocalId } from "../bridge/local_id";
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus } from "../bridge/native_types";
import { startRecorder } from "../bridge/recorder";
import { countWords } from "../cleanup/word_count";
import { pushDictationSnapshot } from "../companion/dictation_snapshot";
import type { DictationDeps } from "../dictation/dictation_controller";
import type { SessionFields } from "../history/history_store";
import { waitForPaint } from "../dictation/wait_for_paint";
import { runningPlatform } from "../bridge/running_platform";
import { formatShortcut } from "../hotkeys/shortcut_format";
import { currentModelId } from "../models/model_names";
import type { AppSettings } from "../settings/settings_store";
import { playCue } from "../sounds/cue_player";
import type { Texts } from "../texts/display_languages";
import { transcribeLocal } from "../transcription/transcribe_local";
import { transcribeNimbra } from "../transcription/transcribe_nimbra";
import { reportDictationUsage } from "../usage/dictation_usage";

export interface RootAccess {
  settings(): AppSettings;
  engineStatus(): QuirenStatus;
  models(): ModelCatalogEntry[];
  hardwareProfile(): HardwareProfile | null;
  appVersion(): string;
  texts(): Texts;
  // The history save: the record's id and time, the session list and the retention are the history's.
  saveSession(fields: SessionFields): Promise<void>;
  newestSessionText(): string | null;
  refreshEngineStatus(): void;
  enableCompanion(): void;
  openSettings(): void;
}

export function dictationDeps(root: RootAccess): DictationDeps {
  return {
    settings: root.settings,
    engineStatus: root.engineStatus,
    currentModelId: () => currentModelId(root.models(), root.engineStatus()),
    platform: () => runningPlatform(),
    appVersion: root.appVersion,
    texts: root.texts,
    now: () => Date.now(),
    newLocalId,
    yieldToEvents: () => new Promise((resolve) => setTimeout(resolve, 0)),
    pause: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    startRecorder,
    sendLevels: (bands) => {
      if (isDesktopRuntime()) emitEventTo("companion", "companion-audio-levels", { bands }).catch(() => {});
    },
    clipboardMarker,
    pasteText,
    copyText,
    saveSession: root.saveSession,
    newestSessionText: root.newestSessionText,
    transcribeLocal: (recording, options) =>
      transcribeLocal(recording, options, {
        transcribe: async (audio, args) => {
          mark("request-sent");
          const result = await requestQuirenTranscription(audio, args);
          mark("request-answered");
          markEngineStart(result.durationMs);
          return result.text;
        },
        now: () => Date.now(),
      }),
    transcribeNimbra: (recording, options) => transcribeNimbra(recording, options),
    countWords: (text, language) => countWords(text, language as Parameters<typeof countWords>[1]),
    refreshEngineStatus: root.refreshEngineStatus,
    playCue: (cue, theme) => void playCue(cue, theme),
    pushCompanion: pushDictationSnapshot,
    reportUsage: reportDictationUsage,
    enableCompanion: root.enableCompanion,
    openSettings: root.openSettings,
    waitForPaint: () => waitForPaint(),
    formatShortcut,
    trace: mark,
  };
}

// Performance marks of a dictation's steps: free to take, read only by the page checks.
export const dictationMarkPrefix = "parlune-dictation:";

function mark(step: string): void {
  try {
    performance.mark(dictationMarkPrefix + step);
  } catch {
    // no performance timeline
  }
}

// When the engine's own run began, from the time it reports: the request's cost beyond the engine is
// the answer's mark minus this one.
function markEngineStart(durationMs: number): void {
  if (!Number.isFinite(durationMs) || durationMs < 0) return;
  try {
    performance.mark(dictationMarkPrefix + "engine-started", { startTime: performance.now() - durationMs });
  } catch {
    // no performance timeline
  }
}
