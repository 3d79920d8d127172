// Markdown forms of the local history: one session, and the export file of the whole list with its
// privacy note. File names are built from data, so they are reduced to a safe portable form that can
// never name a folder or a device.
import type { LocalSession } from "../bridge/native_types";

export function sessionMarkdown(s: LocalSession): string {
  return [
    `# ${s.title}`,
    "",
    `- Created: ${s.createdAt}`,
    `- Mode: ${s.mode}`,
    `- Language: ${s.language}`,
    `- Privacy: ${s.privacyMode}`,
    `- Provider: ${s.provider}`,
    "",
    "## Transcript",
    "",
    s.text,
  ].join("\n");
}

const localOnlyNote = [
  "All audio, transcripts, and metadata stayed on this device. This file is",
  "the only outbound copy and was produced by the user clicking Export.",
];

const mixedNote = [
  "Transcripts and metadata are stored only on this device. Sessions marked",
  "`Privacy: nimbra` were transcribed by Parlune's cloud providers: their",
  "recording was uploaded for transcription at the time and is not kept by",
  "Parlune. Sessions marked `Privacy: local-only` never left this device. This",
  "file was produced by the user clicking Export.",
];

export function exportHistoryMarkdown(sessions: LocalSession[], exportedAt: Date): string {
  const note = sessions.every((s) => s.privacyMode === "local-only") ? localOnlyNote : mixedNote;
  const header = [
    "# Parlune history export",
    "",
    `- Exported: ${exportedAt.toISOString()}`,
    `- Sessions: ${sessions.length}`,
    "",
    ...note,
    "",
    "---",
    "",
  ];
  if (sessions.length === 0) return [...header, "_No sessions to export._", ""].join("\n");
  return `${header.join("\n")}${sessions.map(sessionMarkdown).join("\n\n---\n\n")}\n`;
}

// Named by the UTC day, so an export just after local midnight east of UTC carries the day before.
export function exportFileName(exportedAt: Date): string {
  return `parlune-history-${exportedAt.toISOString().slice(0, 10)}.md`;
}

const reservedNames = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;
const trimDotsAndDashes = (text: string) => text.replace(/^[.-]+/, "").replace(/[.-]+$/, "");

export function sanitizeFileStem(text: string): string {
  const collapsed = text
    .trim()
    .replace(/[^A-Za-z0-9._-]+/g, "-")
    .replace(/-+/g, "-");
  const stem = trimDotsAndDashes(trimDotsAndDashes(collapsed).slice(0, 80));
  if (stem === "") return "parlune-session";
  return reservedNames.test(stem) ? `${stem}-session` : stem;
}

export function sessionFileName(s: LocalSession): string {
  return `${sanitizeFileStem(s.id)}.md`;
}
