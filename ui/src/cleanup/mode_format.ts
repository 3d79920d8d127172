// Reshaping by dictation mode: a prompt skeleton, or an e-mail with its subject line.
export type DictationMode = "dictation" | "email" | "message" | "raw" | "prompt";

export function formatForMode(text: string, mode: DictationMode): string {
  if (mode === "prompt") return promptSkeleton(text);
  if (mode === "email") return emailLayout(text);
  return text;
}

function promptSkeleton(text: string): string {
  const lines = ["Goal:", text.trim(), "", "Context:", "-", "", "Requirements:", "-", "", "Output:"];
  return lines.map((line) => `${line}\n`).join("");
}

// The subject is the first line after "subject" when a paragraph break (or the end) follows it;
// a subject line followed by a single line break is not taken as one.
const subjectForm = /^subject[:\s]+(.+?)(?:\n{2,}|$)/i;

function emailLayout(text: string): string {
  const trimmed = text.trim();
  const match = subjectForm.exec(trimmed);
  const subject = match ? subjectLine(match[1] ?? "") : "";
  const body = (match ? trimmed.slice(match[0].length) : trimmed)
    .trim()
    .split(/\n{2,}/)
    .map((paragraph) => paragraph.trim())
    .filter((paragraph) => paragraph !== "")
    .join("\n\n");
  return [subject === "" ? "" : `Subject: ${subject}`, body].filter((part) => part !== "").join("\n\n");
}

function subjectLine(raw: string): string {
  const text = raw.trim().replace(/[.!?。！？]$/u, "");
  return text.replace(/^[a-z]/, (letter) => letter.toUpperCase());
}
