// The message a failed dictation shows. A disconnected microphone and a broken engine install get
// their own translated texts; Nimbra failures always end by pointing at the on-device mode.
import { asMicrophoneDisconnected } from "../bridge/recorder";
import { errorText } from "../bridge/native_bridge";
import type { StatusTranslation } from "../app/status_message";
import type { Texts } from "../texts/display_languages";
import type { DictationEngine } from "./dictation_state";

const nimbraAdvice = "Try again, or switch to Halvane if you need the transcript now.";

export function nimbraFailureMessage(text: string): string {
  const collapsed = text.replace(/\s+/g, " ").trim();
  if (collapsed === "") return `Nimbra could not finish this recording. ${nimbraAdvice}`;
  const lower = collapsed.toLowerCase();
  if (lower.includes("switch to local") || lower.includes("halvane")) return collapsed;
  return `${collapsed} ${nimbraAdvice}`;
}

// The failures whose message is in the display-language table, else null.
export function dictationFailureTranslation(error: unknown, engine: DictationEngine): StatusTranslation | null {
  const disconnected = asMicrophoneDisconnected(error);
  if (disconnected) return (t) => t.microphone.disconnected(disconnected.deviceName);
  const startFailed = engine === "local" && errorText(error, "").toLowerCase().includes("local engine could not start");
  return startFailed ? (t) => t.localEngine.couldNotStart : null;
}

export function dictationFailureMessage(error: unknown, engine: DictationEngine, texts: Texts): string {
  const translation = dictationFailureTranslation(error, engine);
  if (translation) return translation(texts);
  const text = errorText(error, "");
  if (engine === "nimbra") return nimbraFailureMessage(text);
  return text.trim() !== ""
    ? text
    : "Local dictation failed. Check microphone permission and local model setup, then try again.";
}
