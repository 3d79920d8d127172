// Nimbra failures as the user reads them. Every message of a failed reply ends by pointing to Local,
// so the dictation controller shows it as it stands.

export class NimbraError extends Error {
  readonly code?: string;

  constructor(message: string, code?: string) {
    super(message);
    this.name = "NimbraError";
    if (code !== undefined) this.code = code;
  }
}

export type NimbraReply = Record<string, unknown>;

const tryAgain = "Try again, or switch to Local if you need the transcript now.";

// The message for a reply whose status is not 2xx.
export function nimbraErrorMessage(reply: NimbraReply, language: string): string {
  const code = typeof reply.error === "string" ? reply.error.trim() : "";
  if (code === "nimbra_transcription_failed") return `Nimbra could not finish this recording. ${tryAgain}`;
  if (code === "invalid_nimbra_audio") return "Nimbra could not read this recording. Try recording again; if it repeats, switch to Local.";
  if (reply.error === "invalid_nimbra_request" && language === "auto")
    return "Nimbra service rejected automatic language detection. Update Parlune, then try again. Switch to Local if you need the transcript now.";
  if (typeof reply.message === "string" && reply.message.trim() !== "") {
    const message = reply.message.replace(/\s+/g, " ").trim();
    const lower = message.toLowerCase();
    return lower.includes("try") || lower.includes("switch to local") ? message : `${message} ${tryAgain}`;
  }
  if (code !== "") return `Nimbra could not finish this recording (${code.replace(/_/g, " ")}). ${tryAgain}`;
  return `Nimbra could not finish this recording. ${tryAgain}`;
}

// A failed relay call: the relay's own JSON payload ({message, code}) or its plain text.
export function relayFailure(error: unknown): NimbraError {
  if (error instanceof NimbraError) return error;
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : String(error);
  const payload = jsonObject(text);
  if (payload && typeof payload.message === "string" && payload.message.trim() !== "")
    return new NimbraError(payload.message, typeof payload.code === "string" ? payload.code : undefined);
  return new NimbraError(text);
}

function jsonObject(text: string): NimbraReply | null {
  if (!text.trim().startsWith("{")) return null;
  try {
    return asReply(JSON.parse(text));
  } catch {
    return null;
  }
}

// A reply body that is not a JSON object reads as one with no members.
export function asReply(value: unknown): NimbraReply {
  return value && typeof value === "object" && !Array.isArray(value) ? (value as NimbraReply) : {};
}
