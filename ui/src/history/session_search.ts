// The history search and each entry's detail line. The search looks only at the title, mode,
// language and text, never at the privacy mode or provider.
import type { LocalSession } from "../bridge/native_types";
import { isCjk } from "../cleanup/speech_languages";

// The lower-cased haystack of a session, kept while the session object lives, so a keystroke in
// the search field lower-cases only the query.
const haystacks = new WeakMap<LocalSession, string>();

function haystack(s: LocalSession): string {
  let text = haystacks.get(s);
  if (text === undefined) {
    text = [s.title, s.mode, s.language, s.text].join(" ").toLowerCase();
    haystacks.set(s, text);
  }
  return text;
}

export function filterSessions(sessions: LocalSession[], query: string): LocalSession[] {
  const needle = query.trim().toLowerCase();
  if (needle === "") return sessions;
  return sessions.filter((s) => haystack(s).includes(needle));
}

export function sessionDetails(s: LocalSession): string {
  const unit = isCjk(s.language) ? "characters" : "words";
  const line = [s.mode, s.language, `${s.wordCount} ${unit}`, s.privacyMode].join(" · ");
  return s.rawText ? `${line} · raw saved` : line;
}
