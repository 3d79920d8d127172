// What both transcription requests hand back, and the cleanup step they share: the language is
// resolved from the text and the cleanup runs on the page, so dictionary terms and snippets never
// leave the device.
import type { SpeechLanguage } from "../bridge/native_types";
import { allCleanupOn, finalizeTranscript, type TextCleanupSwitches } from "../cleanup/finalize_transcript";
import { resolveSpeechLanguage, type SpeechLanguageSetting } from "../cleanup/language_detection";
import type { DictationMode } from "../cleanup/mode_format";
import type { SnippetRule } from "../cleanup/snippets";

export type DecodingProfile = "fast" | "balanced" | "quality";

export interface TranscriptionResult {
  rawText: string;
  finalizedText: string;
  language: SpeechLanguage;
  profileUsed?: DecodingProfile;
  fallbackUsed: boolean;
  slowWarning?: string;
}

export interface CleanupOptions {
  language: SpeechLanguageSetting;
  dictionary: readonly string[];
  snippets: readonly SnippetRule[];
  mode: DictationMode;
  localProcessing?: TextCleanupSwitches;
}

export function cleanTranscript(rawText: string, options: CleanupOptions): Pick<TranscriptionResult, "rawText" | "finalizedText" | "language"> {
  const language = resolveSpeechLanguage(options.language, rawText);
  const finalizedText = finalizeTranscript(rawText, {
    language,
    mode: options.mode,
    dictionary: options.dictionary,
    snippets: options.snippets,
    processing: options.localProcessing ?? allCleanupOn,
  });
  return { rawText, finalizedText, language };
}
