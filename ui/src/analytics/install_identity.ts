// The installation's anonymous identifier: a random value made once and kept in local storage, never
// derived from the machine or the user. Only its SHA-256 ever leaves the page.
export const anonymousIdKey = "parlune-anonymous-install-id";

export interface RandomSource {
  getRandomValues(array: Uint8Array<ArrayBuffer>): Uint8Array<ArrayBuffer>;
}

// A version-4 UUID from the random source alone (randomUUID is missing from some web views).
export function uuidV4(random: RandomSource = globalThis.crypto): string {
  const bytes = random.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export async function sha256Hex(text: string, subtle: SubtleCrypto = globalThis.crypto.subtle): Promise<string> {
  const digest = await subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, "0")).join("");
}

// Without storage the identifier lasts as long as the page, which is still anonymous, only less stable.
export function anonymousInstallId(storage: Storage | undefined, newId: () => string): string {
  try {
    const stored = storage?.getItem(anonymousIdKey);
    if (stored) return stored;
    const id = newId();
    storage?.setItem(anonymousIdKey, id);
    return id;
  } catch {
    return newId();
  }
}
