import { describe, expect, it } from "vitest";
import type { LocalSession } from "../../src/bridge/native_types";
import {
  exportFileName,
  exportHistoryMarkdown,
  sanitizeFileStem,
  sessionFileName,
  sessionMarkdown,
} from "../../src/history/session_markdown";
import { filterSessions, sessionDetails } from "../../src/history/session_search";

function session(patch: Partial<LocalSession> = {}): LocalSession {
  return {
    id: "session_1",
    title: "Standup notes",
    mode: "message",
    language: "en",
    privacyMode: "local-only",
    provider: "local-whisper",
    createdAt: "2026-03-01T09:00:00.000Z",
    durationSeconds: 4,
    wordCount: 3,
    text: "Ship it today.",
    ...patch,
  };
}

describe("session Markdown", () => {
  it("writes the heading, the metadata and the text as it is, without a final line break", () => {
    expect(sessionMarkdown(session({ text: "Line one\nLine two" }))).toBe(
      "# Standup notes\n\n- Created: 2026-03-01T09:00:00.000Z\n- Mode: message\n- Language: en\n" +
        "- Privacy: local-only\n- Provider: local-whisper\n\n## Transcript\n\nLine one\nLine two",
    );
  });

  const at = new Date("2026-03-02T10:11:12.345Z");
  const localNote =
    "All audio, transcripts, and metadata stayed on this device. This file is\n" +
    "the only outbound copy and was produced by the user clicking Export.\n";

  it("writes an empty export with the local note and the no-sessions line", () => {
    expect(exportHistoryMarkdown([], at)).toBe(
      "# Parlune history export\n\n- Exported: 2026-03-02T10:11:12.345Z\n- Sessions: 0\n\n" +
        localNote +
        "\n---\n\n_No sessions to export._\n",
    );
  });

  it("follows the rule with the first session, separates sessions by a rule between empty lines, ends with one line break", () => {
    const a = session({ id: "a", text: "first" });
    const b = session({ id: "b", text: "second" });
    const text = exportHistoryMarkdown([a, b], at);
    expect(text).toBe(
      "# Parlune history export\n\n- Exported: 2026-03-02T10:11:12.345Z\n- Sessions: 2\n\n" +
        localNote +
        `\n---\n${sessionMarkdown(a)}\n\n---\n\n${sessionMarkdown(b)}\n`,
    );
  });

  it("writes the five-line note as soon as one session went to the cloud service", () => {
    const text = exportHistoryMarkdown([session(), session({ privacyMode: "nimbra", provider: "nimbra" })], at);
    expect(text).toContain(
      "Transcripts and metadata are stored only on this device. Sessions marked\n" +
        "`Privacy: nimbra` were transcribed by Parlune's cloud providers: their\n" +
        "recording was uploaded for transcription at the time and is not kept by\n" +
        "Parlune. Sessions marked `Privacy: local-only` never left this device. This\n" +
        "file was produced by the user clicking Export.\n\n---\n",
    );
    expect(text).not.toContain("stayed on this device");
  });
});

describe("file names", () => {
  it("names the export by the UTC day, also just after midnight east of UTC", () => {
    expect(exportFileName(new Date("2026-03-02T00:30:00+02:00"))).toBe("parlune-history-2026-03-01.md");
  });

  it.each([
    ["session_lx2k_abc123", "session_lx2k_abc123"],
    ["con", "con-session"],
    ["COM7", "COM7-session"],
    ["lpt1.x", "lpt1.x"],
    ["///", "parlune-session"],
    ["...", "parlune-session"],
    ["  . -  ", "parlune-session"],
    ["   ", "parlune-session"],
    ["../../etc/passwd", "etc-passwd"],
    ["a  b\tc", "a-b-c"],
    ["Grüße 会議", "Gr-e"],
    ["日本語", "parlune-session"],
    ["--a--b..", "a-b"],
    ["x".repeat(100), "x".repeat(80)],
    [`${"y".repeat(79)}.z`, "y".repeat(79)],
  ])("sanitizes %j to %j", (id, stem) => {
    expect(sanitizeFileStem(id)).toBe(stem);
    expect(sessionFileName(session({ id }))).toBe(`${stem}.md`);
  });
});

describe("history search", () => {
  const list = [
    session({ id: "1", title: "Budget", text: "Numbers for March", language: "en" }),
    session({ id: "2", title: "Reise", text: "Zug nach Köln", language: "de", privacyMode: "nimbra", provider: "nimbra" }),
    session({ id: "3", title: "Mail", mode: "email", text: "Hello team" }),
  ];

  it.each([
    ["", ["1", "2", "3"]],
    ["   ", ["1", "2", "3"]],
    ["  MARCH ", ["1"]],
    ["köln", ["2"]],
    ["de", ["2"]],
    ["email", ["3"]],
    ["message", ["1", "2"]],
    ["nimbra", []],
    ["local-only", []],
    ["budget message", ["1"]],
    ["budget numbers", []],
  ])("query %j finds %j", (query, ids) => {
    expect(filterSessions(list, query).map((s) => s.id)).toEqual(ids);
  });

  it.each([
    [session(), "message · en · 3 words · local-only"],
    [session({ language: "ja", wordCount: 12, rawText: "raw" }), "message · ja · 12 characters · local-only · raw saved"],
    [session({ rawText: "" }), "message · en · 3 words · local-only"],
  ])("details line %#", (s, line) => {
    expect(sessionDetails(s)).toBe(line);
  });
});
