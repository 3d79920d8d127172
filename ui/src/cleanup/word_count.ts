// Words for the session record, the companion and the workbench counter: characters for CJK (no
// blanks between words there), pieces between white space otherwise.
import { resolveSpeechLanguage, type SpeechLanguageSetting } from "./language_detection";
import { isCjk } from "./speech_languages";

export function countWords(text: string, language: SpeechLanguageSetting): number {
  const trimmed = text.trim();
  if (trimmed === "") return 0;
  if (isCjk(resolveSpeechLanguage(language, trimmed))) return Array.from(trimmed.replace(/\s+/g, "")).length;
  return trimmed.split(/\s+/).length;
}
