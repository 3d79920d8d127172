// Local ids for sessions, recordings, terms and snippets: prefix, time in base 36, random tail.
export function newLocalId(prefix: string): string {
  const random = Math.random().toString(36).slice(2, 10);
  return `${prefix}_${Date.now().toString(36)}_${random}`;
}
