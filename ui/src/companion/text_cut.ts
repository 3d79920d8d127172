// Shortening a display text: lengths are counted and cuts made in code points, so a character
// outside the Basic Multilingual Plane (an emoji, a rare CJK ideograph) is kept or dropped whole.
// A lone surrogate left by a cut between its two halves would make the whole snapshot unreadable
// for the native bridge, which refuses such text.

// The text itself when it has at most `limit` code points, else its first `keep` code points,
// trimmed, followed by "...".
export function shortenText(text: string, limit: number, keep: number): string {
  const codePoints = Array.from(text);
  if (codePoints.length <= limit) return text;
  return `${codePoints.slice(0, keep).join("").trim()}...`;
}
