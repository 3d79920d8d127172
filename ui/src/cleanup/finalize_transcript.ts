// The cleanup every transcript gets on the page before it is pasted or saved, whichever engine made
// it. Dictionary terms and snippets are applied here, so they never leave the device.
import type { SpeechLanguage } from "../bridge/native_types";
import { smartCapitalize } from "./capitalization";
import { removeFillers } from "./fillers";
import { formatForMode, type DictationMode } from "./mode_format";
import { applySnippets, type SnippetRule } from "./snippets";
import { normalizeSpacing, repairPunctuation } from "./spacing";
import { replaceSpokenPunctuation } from "./spoken_punctuation";

export interface TextCleanupSwitches {
  autoPolish: boolean;
  spokenPunctuation: boolean;
  fillerWords: boolean;
  smartCapitalization: boolean;
}

export const allCleanupOn: TextCleanupSwitches = {
  autoPolish: true,
  spokenPunctuation: true,
  fillerWords: true,
  smartCapitalization: true,
};

export interface FinalizeOptions {
  language: SpeechLanguage;
  mode: DictationMode;
  dictionary: readonly string[];
  snippets: readonly SnippetRule[];
  processing?: TextCleanupSwitches;
}

export function finalizeTranscript(text: string, options: FinalizeOptions): string {
  const { language, mode, dictionary, snippets } = options;
  const processing = options.processing ?? allCleanupOn;
  const trimmed = text.trim();
  if (trimmed === "" || mode === "raw" || !processing.autoPolish) return applySnippets(trimmed, snippets);
  let out = trimmed;
  if (processing.spokenPunctuation) out = replaceSpokenPunctuation(out, language);
  if (processing.fillerWords) out = removeFillers(out, language);
  out = normalizeSpacing(out, language);
  out = repairPunctuation(out, language);
  if (processing.smartCapitalization) out = smartCapitalize(out, language, dictionary);
  out = formatForMode(out, mode);
  return applySnippets(out, snippets).trim();
}
