// The dictionary's values as the on-device engine's prompt terms: trimmed, longer than one UTF-16
// code unit (a lone letter or CJK character only adds noise to the prompt), the first 80 in the
// dictionary's order (newest first).
export function promptTermsFromDictionary(dictionary: readonly string[]): string[] {
  return dictionary
    .map((term) => term.trim())
    .filter((term) => term.length > 1)
    .slice(0, 80);
}
