import { afterEach, describe, expect, it, vi } from "vitest";
import { blobFromBase64, blobToBase64, levelBandsFromSpectrum, normalise, resample, wavBytes } from "../../src/bridge/wav_encoder";

describe("browser WAV encoder", () => {
  it("floors the resampled length", () => {
    expect(resample(new Float32Array(4801), 48_000)).toHaveLength(1600);
  });

  it("scales a peak of 0.5 by 1.84", () => {
    const out = normalise(new Float32Array([0.5, -0.25]));
    expect(out[0]).toBeCloseTo(0.92, 5);
    expect(out[1]).toBeCloseTo(-0.46, 5);
  });

  it("leaves a peak of 0.925 unchanged", () => {
    const input = new Float32Array([0.925]);
    expect(normalise(input)).toBe(input);
  });

  it("writes the 44-byte header alone for an empty recording", () => {
    const bytes = wavBytes(new Float32Array(0));
    expect(bytes).toHaveLength(44);
    const view = new DataView(bytes.buffer);
    expect(String.fromCharCode(...bytes.subarray(0, 4))).toBe("RIFF");
    expect(view.getUint32(4, true)).toBe(36);
    expect(view.getUint32(24, true)).toBe(16_000);
  });

  it("clamps and scales samples by their sign", () => {
    const view = new DataView(wavBytes(new Float32Array([2, -2, 0.5])).buffer);
    expect(view.getInt16(44, true)).toBe(32767);
    expect(view.getInt16(46, true)).toBe(-32768);
    expect(view.getInt16(48, true)).toBe(16383);
  });
});

describe("levelBandsFromSpectrum", () => {
  it("gives seven bands over bins 1 to 63", () => {
    const data = new Uint8Array(128);
    data[0] = 255; // below the first band
    data[63] = 255;
    data[64] = 255; // beyond the last band
    const bands = levelBandsFromSpectrum(data, 7);
    expect(bands).toHaveLength(7);
    expect(bands.slice(0, 6).every((b) => b === 0)).toBe(true);
    expect(bands[6]).toBe(1);
  });
});

describe("recording blobs made from base64", () => {
  afterEach(() => vi.restoreAllMocks());

  it("give back their own text without reading the blob", async () => {
    const read = vi.spyOn(Blob.prototype, "arrayBuffer");
    const blob = blobFromBase64("UklGRgABAg==", "audio/wav");
    expect(blob.type).toBe("audio/wav");
    expect([...new Uint8Array(await new Response(blob).arrayBuffer())]).toEqual([82, 73, 70, 70, 0, 1, 2]);
    read.mockClear();
    await expect(blobToBase64(blob)).resolves.toBe("UklGRgABAg==");
    expect(read).not.toHaveBeenCalled();
  });

  // The decoder forgives these forms; the text sent on must still be the canonical one.
  it.each([
    ["missing padding", "AQI", "AQI="],
    ["white space", "AQ ID", "AQID"],
    ["trailing bits", "AQJ=", "AQI="],
  ])("are encoded anew when the text had %s", async (_, text, canonical) => {
    await expect(blobToBase64(blobFromBase64(text, "audio/wav"))).resolves.toBe(canonical);
  });
});
