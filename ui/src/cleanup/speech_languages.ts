// The CJK speech languages are written without blanks between words and follow rules of their own.
export function isCjk(language: string): boolean {
  return language === "zh" || language === "ja" || language === "ko";
}
