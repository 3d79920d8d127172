// Filler words go. The English list applies to every language but Chinese and Japanese, whose
// fillers stand between blanks or before a comma or full stop (a filler glued to a word is part
// of it).
import { replaceMatches, isWordBoundary } from "./text_matching";

const englishFillers = [/(um+|uh+|erm|ah)[,\s]*/iu, /(kind of)[,\s]*/iu, /(you know)[,\s]*/iu, /(i mean)[,\s]*/iu];

const cjkFillers: Record<string, { words: string[]; followers: string }> = {
  zh: { words: ["嗯", "呃", "那个", "就是", "然后"], followers: "\\s，。" },
  ja: { words: ["えっと", "あの", "その"], followers: "\\s、。" },
};

export function removeFillers(text: string, language: string): string {
  const cjk = cjkFillers[language];
  if (cjk) {
    let out = text;
    for (const word of cjk.words) out = out.replace(new RegExp(`(?<=^|\\s)${word}(?=[${cjk.followers}]|$)`, "gu"), "");
    return out;
  }
  let out = text;
  for (const filler of englishFillers) {
    out = replaceMatches(
      out,
      filler,
      (m, t) => isWordBoundary(t, m.index) && isWordBoundary(t, m.index + (m[1] ?? "").length),
      () => "",
    );
  }
  return out;
}
