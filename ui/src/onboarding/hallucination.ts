// The speech engine invents short stock phrases (thanks, subtitle credits) when it hears silence.
// The shortcut test must not count those as recognised words, but a longer text is real speech
// whatever it says.

const communityDomain = "amara.org";

const phrases = new Set<string>([
  "you",
  "thank you",
  "thanks",
  "thanks for watching",
  "thank you for watching",
  "bye",
  "okay",
  "hmm",
  "mm",
  `subtitles by the ${communityDomain} community`,
  communityDomain,
  `字幕由${communityDomain}社区提供`,
  "danke",
  "danke schön",
  "untertitel",
  "untertitelung des zdf",
  "vielen dank",
  "merci",
  "sous-titres",
  "sous-titrage",
  "gracias",
  "subtítulos",
  "grazie",
  "sottotitoli",
  "bedankt",
  "ondertitels",
  "obrigado",
  "obrigada",
  "legendas",
  "谢谢",
  "谢谢观看",
  "字幕",
  "请不吝点赞 订阅 转发 打赏支持明镜与点点栏目",
  "ありがとうございました",
  "ご視聴ありがとうございました",
  "감사합니다",
  "시청해 주셔서 감사합니다",
  "자막",
]);

const maxWords = 6;
const maxWideCharacters = 20;
const edgeRuns = /^[\s.,!?。！？"'「」]+|[\s.,!?。！？"'「」]+$/gu;
const wideScript = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]/gu;

export function normalizePhrase(text: string): string {
  return text.normalize("NFKC").trim().toLowerCase().replace(edgeRuns, "").replace(/\s+/gu, " ");
}

// True when every piece is the same stock phrase ("Thank you. Thank you.", "you you you").
function repeatsOnePhrase(pieces: string[]): boolean {
  const kept = pieces.map(normalizePhrase).filter((p) => p !== "");
  if (kept.length === 0 || !phrases.has(kept[0])) return false;
  return kept.every((p) => p === kept[0]);
}

export function isLikelyHallucination(text: string): boolean {
  const normalized = normalizePhrase(text);
  if (normalized === "" || normalized.split(" ").length > maxWords) return false;
  if ((normalized.match(wideScript) ?? []).length > maxWideCharacters) return false;
  if (phrases.has(normalized)) return true;
  const nfkc = text.normalize("NFKC");
  return repeatsOnePhrase(nfkc.split(/[。！？.!?]+/u)) || repeatsOnePhrase(nfkc.split(/[\s。！？.!?]+/u));
}
