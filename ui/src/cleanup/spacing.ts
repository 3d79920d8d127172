// Spacing around marks and line breaks. After a sentence mark glued to the next word a blank is
// inserted, but tokens that carry marks inside them keep them: decimals and times ("3.5", "3,5",
// "10:30"), version numbers ("v1.2.3"), domains ("example.com"), addresses and links. Marks that
// run together ("?!") or close a quote or bracket ("(really?)") stay together too.
import { isCjk } from "./speech_languages";

const cjkMarks = "，。！？、：；";

export function normalizeSpacing(text: string, language: string): string {
  let out = text.replace(/[ \t]+/g, " ").replace(/ *\n */g, "\n");
  if (isCjk(language)) {
    out = out.replace(new RegExp(`\\s+(?=[${cjkMarks}])`, "gu"), "").replace(new RegExp(`([${cjkMarks}])\\s+`, "gu"), "$1");
  } else {
    out = out.replace(/\s+(?=[,.!?;:])/g, "");
    // A run of commas or periods (an ellipsis, a repeated spoken mark) is one mark; after the blank
    // insertion below it could no longer be recognised as a run.
    out = out.replace(/([,.])\1+/g, "$1");
    out = out.replace(/\S+/g, spaceAfterMarks);
  }
  return out.replace(/\n{3,}/g, "\n\n").trim();
}

const alphanumeric = /[\p{L}\p{N}]/u;
const digit = /[0-9]/;
const linkOrAddress = /:\/\/|^www\.|@[^@]*\.\S/i;

function spaceAfterMarks(token: string): string {
  if (linkOrAddress.test(token)) return token;
  return token.replace(/[,.!?;:](?=[^,.!?;:)\]}"'”’»])/gu, (mark, at: number) => (staysInside(token, mark, at) ? mark : `${mark} `));
}

// A mark between two characters of one token: "." between letters or digits, ":" and "," between digits.
function staysInside(token: string, mark: string, at: number): boolean {
  const before = token[at - 1] ?? "";
  const after = token[at + 1] ?? "";
  if (mark === ".") return alphanumeric.test(before) && alphanumeric.test(after);
  if (mark === ":" || mark === ",") return digit.test(before) && digit.test(after);
  return false;
}

// Only the final mark for CJK; for the others also glued apostrophes and, in English, the lone "i".
export function repairPunctuation(text: string, language: string): string {
  let out = text.trim();
  if (!isCjk(language)) {
    out = out.replace(/\s+'\s*/g, "'");
    if (language === "en") out = out.replace(/(?<![A-Za-z0-9_])i(?![A-Za-z0-9_])/g, "I");
  }
  if (out === "" || /[.!?。！？]$/u.test(out)) return out;
  return out + (language === "zh" || language === "ja" ? "。" : ".");
}
