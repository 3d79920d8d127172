// The browser recorder's 16 kHz mono 16-bit WAV encoder and the level bands of the companion meter.
// Pure functions over sample arrays, so the rules are testable without an audio context.

export const outputRate = 16_000;

export function concatenate(blocks: Float32Array[]): Float32Array {
  const length = blocks.reduce((n, b) => n + b.length, 0);
  const out = new Float32Array(length);
  let at = 0;
  for (const b of blocks) {
    out.set(b, at);
    at += b.length;
  }
  return out;
}

export function resample(input: Float32Array, inputRate: number): Float32Array {
  if (input.length === 0 || inputRate === outputRate) return input;
  const step = inputRate / outputRate;
  const length = Math.max(1, Math.floor(input.length / step));
  const out = new Float32Array(length);
  for (let i = 0; i < length; i++) {
    const pos = i * step;
    const index = Math.floor(pos);
    const fraction = pos - index;
    const a = input[index] ?? 0;
    const b = input[Math.min(index + 1, input.length - 1)] ?? 0;
    out[i] = a + (b - a) * fraction;
  }
  return out;
}

export function normalise(samples: Float32Array): Float32Array {
  if (samples.length === 0) return samples;
  let peak = 0;
  for (const s of samples) peak = Math.max(peak, Math.abs(s));
  if (peak < 0.001) return samples;
  const gain = Math.min(0.92 / peak, 6);
  if (Math.abs(gain - 1) < 0.01) return samples;
  return samples.map((s) => s * gain);
}

export function wavBytes(samples: Float32Array): Uint8Array<ArrayBuffer> {
  const bytes = new Uint8Array(44 + samples.length * 2);
  const view = new DataView(bytes.buffer);
  const text = (at: number, s: string) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, "RIFF");
  view.setUint32(4, 36 + samples.length * 2, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, outputRate, true);
  view.setUint32(28, outputRate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, samples.length * 2, true);
  samples.forEach((s, i) => {
    const clamped = Math.max(-1, Math.min(1, s));
    view.setInt16(44 + i * 2, Math.trunc(clamped < 0 ? clamped * 32768 : clamped * 32767), true);
  });
  return bytes;
}

export function encodeWav16k(blocks: Float32Array[], inputRate: number): Blob {
  const samples = normalise(resample(concatenate(blocks), inputRate));
  return new Blob([wavBytes(samples)], { type: "audio/wav" });
}

export function levelBandsFromSpectrum(data: ArrayLike<number>, count: number): number[] {
  const upper = Math.max(count, Math.floor(data.length / 2));
  const lower = 1;
  const bands: number[] = [];
  for (let p = 0; p < count; p++) {
    const from = lower + Math.floor(((upper - lower) * p) / count);
    const to = lower + Math.floor(((upper - lower) * (p + 1)) / count);
    let top = 0;
    for (let i = from; i < to && i < data.length; i++) top = Math.max(top, data[i] ?? 0);
    bands.push(Math.pow(top / 255, 0.6));
  }
  return bands;
}

// The base64 text a blob was made from, kept only when it is the text blobToBase64 would make of
// the blob's bytes. A recording crosses the bridge as base64 and goes back as base64 to be
// transcribed; reading a blob back and building its byte string cost tens of milliseconds on the
// main road, for the very text the page already had.
const base64OfBlob = new WeakMap<Blob, string>();

export function blobFromBase64(text: string, type: string): Blob {
  const binary = atob(text);
  const blob = new Blob([bytesOfBinary(binary)], { type });
  if (btoa(binary) === text) base64OfBlob.set(blob, text);
  return blob;
}

export async function blobToBase64(blob: Blob): Promise<string> {
  const known = base64OfBlob.get(blob);
  if (known !== undefined) return known;
  const bytes = new Uint8Array(await blob.arrayBuffer());
  let binary = "";
  for (let at = 0; at < bytes.length; at += 32_768) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 32_768));
  }
  return btoa(binary);
}

function bytesOfBinary(binary: string): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}
