// Matching helpers shared by the cleanup rules. A "word character" here is an ASCII letter, digit
// or underscore only, so the rules behave the same for every speech language; the user's own
// terms (dictionary terms and snippet triggers) use the Unicode-aware boundary test below instead.

const asciiWord = /[A-Za-z0-9_]/;
const isAsciiWord = (ch: string | undefined) => ch !== undefined && asciiWord.test(ch);

// True where exactly one of the two neighbours of position `at` is an ASCII word character.
export function isWordBoundary(text: string, at: number): boolean {
  return isAsciiWord(text[at - 1]) !== isAsciiWord(text[at]);
}

export function escapeRegExp(literal: string): string {
  return literal.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// Letters, marks and digits of the alphabetic scripts count as word characters for the user's terms,
// so "café" or "Node.js" is found as a whole term. Scripts written without blanks between words
// (CJK, Thai, Lao, Khmer, Myanmar) and Hangul are left out: a term in them matches wherever it stands,
// and a Latin term inside such a text must still be found.
const termLetter = /[\p{L}\p{M}\p{N}_]/u;
const unspacedScript =
  /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}\p{Script=Thai}\p{Script=Lao}\p{Script=Khmer}\p{Script=Myanmar}]/u;
function isTermLetter(ch: string | undefined): boolean {
  return ch !== undefined && termLetter.test(ch) && !unspacedScript.test(ch);
}

// A dictionary term's edge must not run on into a neighbouring word; an edge that is punctuation
// (such as the "+" of "C++") has nothing to run on into and needs no test.
export function isTermBoundary(text: string, start: number, end: number): boolean {
  const first = String.fromCodePoint(text.codePointAt(start) ?? 0);
  const last = lastCodePoint(text.slice(start, end));
  const before = lastCodePoint(text.slice(Math.max(0, start - 2), start)) || undefined;
  const after = end < text.length ? String.fromCodePoint(text.codePointAt(end) ?? 0) : undefined;
  if (isTermLetter(first) && isTermLetter(before)) return false;
  if (isTermLetter(last) && isTermLetter(after)) return false;
  return true;
}

function lastCodePoint(text: string): string {
  return Array.from(text.slice(-2)).pop() ?? "";
}

// Replaces every match of `pattern` that `accept` allows, scanning from the start without overlap.
// A refused match does not swallow its characters: the scan goes on at the next code point, so a
// later match that starts inside it can still be taken.
export function replaceMatches(
  text: string,
  pattern: RegExp,
  accept: (match: RegExpExecArray, text: string) => boolean,
  replacement: (match: RegExpExecArray, text: string) => string,
): string {
  const re = new RegExp(pattern.source, pattern.flags.includes("g") ? pattern.flags : `${pattern.flags}g`);
  let out = "";
  let copied = 0;
  let from = 0;
  while (from <= text.length) {
    re.lastIndex = from;
    const match = re.exec(text);
    if (!match) break;
    const end = match.index + match[0].length;
    if (match[0] !== "" && accept(match, text)) {
      out += text.slice(copied, match.index) + replacement(match, text);
      copied = from = end;
    } else {
      from = match.index + ((text.codePointAt(match.index) ?? 0) > 0xffff ? 2 : 1);
    }
  }
  return out + text.slice(copied);
}

// Replaces every whole-word occurrence (ASCII word boundaries at both ends).
export function replaceWholeWords(text: string, pattern: RegExp, replacement: (match: RegExpExecArray, text: string) => string): string {
  return replaceMatches(
    text,
    pattern,
    (m, t) => isWordBoundary(t, m.index) && isWordBoundary(t, m.index + m[0].length),
    replacement,
  );
}

// The usual replacement-pattern sequences: "$$", "$&", "$`" and "$'"; any other "$" stands for itself.
export function expandReplacement(replacement: string, match: RegExpExecArray, text: string): string {
  return replacement.replace(/\$([$&`'])/g, (_, code: string) => {
    if (code === "$") return "$";
    if (code === "&") return match[0];
    if (code === "`") return text.slice(0, match.index);
    return text.slice(match.index + match[0].length);
  });
}
