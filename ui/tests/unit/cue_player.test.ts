import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// A stand-in for the page's audio context: records what was played and at which gain.
class FakeContext {
  static made: FakeContext[] = [];
  static initialState: AudioContextState = "running";
  static resumeWorks = true;
  state: AudioContextState = FakeContext.initialState;
  currentTime = 0;
  destination = {};
  played: Array<{ buffer: unknown; gain: number }> = [];
  constructor() {
    FakeContext.made.push(this);
  }
  resume() {
    if (!FakeContext.resumeWorks) return Promise.reject(new Error("not allowed"));
    this.state = "running";
    return Promise.resolve();
  }
  close() {
    this.state = "closed";
    return Promise.resolve();
  }
  decodeAudioData(bytes: ArrayBuffer) {
    return Promise.resolve({ decodedFrom: new TextDecoder().decode(bytes) });
  }
  createGain() {
    const node = { gain: { value: 1, setValueAtTime: (v: number) => (node.gain.value = v) }, connect: (to: unknown) => to, disconnect() {} };
    return node;
  }
  createBufferSource() {
    const source = {
      buffer: null as unknown,
      onended: null as null | (() => void),
      connect: (gain: { gain: { value: number } }) => {
        source.gain = gain;
        return { connect: () => {} };
      },
      gain: null as null | { gain: { value: number } },
      disconnect() {},
      start: () => this.played.push({ buffer: source.buffer, gain: source.gain?.gain.value ?? 1 }),
    };
    return source;
  }
}

const fetched: string[] = [];
let postMessage: ReturnType<typeof vi.fn>;

async function player() {
  vi.resetModules();
  return import("../../src/sounds/cue_player");
}

function desktop(answer: () => Promise<string>) {
  postMessage = vi.fn(answer);
  vi.stubGlobal("window", { __parlune_window: "main", webkit: { messageHandlers: { parlune: { postMessage } } } });
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  FakeContext.made = [];
  FakeContext.initialState = "running";
  FakeContext.resumeWorks = true;
  fetched.length = 0;
  vi.stubGlobal("AudioContext", FakeContext);
  vi.stubGlobal("fetch", async (url: string) => {
    fetched.push(url);
    return new Response(url);
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const playedFiles = () => FakeContext.made.flatMap((c) => c.played.map((p) => ({ file: (p.buffer as { decodedFrom: string }).decodedFrom, gain: p.gain })));

describe("playCue", () => {
  it("plays nothing for the theme none", async () => {
    desktop(async () => '{"ok":true,"value":null}');
    const { playCue } = await player();
    expect(playCue("start", "none")).toBe(false);
    await settle();
    expect(postMessage).not.toHaveBeenCalled();
    expect(FakeContext.made).toEqual([]);
  });

  it("lets only the native player sound when it starts", async () => {
    desktop(async () => '{"ok":true,"value":null}');
    const { playCue } = await player();
    expect(playCue("stop", "water-soft-droplet")).toBe(true);
    await settle();
    expect(JSON.parse(postMessage.mock.calls[0]![0] as string)).toEqual({ cmd: "play_sound_cue", args: { cue: "stop", variant: "water-soft-droplet" } });
    expect(FakeContext.made).toEqual([]);
  });

  it.each(["Timed out while starting sound cue.", "No audio output device is available."])(
    "plays the page's copy once when the native player fails with %s",
    async (error) => {
      desktop(async () => JSON.stringify({ ok: false, error }));
      const { playCue } = await player();
      expect(playCue("error", "bubble-air-pop")).toBe(true);
      await settle();
      await settle();
      expect(postMessage).toHaveBeenCalledTimes(1);
      expect(playedFiles()).toHaveLength(1);
      expect(playedFiles()[0]!.file).toMatch(/bubble-air-pop-error\.wav$/);
      expect(playedFiles()[0]!.gain).toBe(0.92);
    },
  );

  it("plays in the page outside the desktop shell, an unknown theme with the default files", async () => {
    const { playCue } = await player();
    expect(playCue("success", "no-such-theme")).toBe(true);
    await settle();
    expect(playedFiles().map((p) => p.file)).toEqual([expect.stringMatching(/electro-neon-switch-success\.wav$/)]);
  });

  it("fetches and decodes each file once", async () => {
    const { playCueWithWebAudio } = await player();
    playCueWithWebAudio("start", "drum-warm-conga");
    playCueWithWebAudio("start", "drum-warm-conga");
    await settle();
    expect(fetched).toHaveLength(1);
    expect(playedFiles()).toHaveLength(2);
  });

  it("keeps a failed file failed", async () => {
    vi.stubGlobal("fetch", async (url: string) => {
      fetched.push(url);
      return new Response("", { status: 404 });
    });
    const { playCueWithWebAudio } = await player();
    expect(playCueWithWebAudio("start", "drum-warm-conga")).toBe(true);
    playCueWithWebAudio("start", "drum-warm-conga");
    await settle();
    expect(fetched).toHaveLength(1);
    expect(playedFiles()).toEqual([]);
  });
});

describe("playCueWithWebAudio and the audio context", () => {
  it("plays after a suspended context resumes", async () => {
    FakeContext.initialState = "suspended";
    const { playCueWithWebAudio } = await player();
    expect(playCueWithWebAudio("start", "electro-neon-switch")).toBe(true);
    await settle();
    expect(FakeContext.made).toHaveLength(1);
    expect(playedFiles()).toHaveLength(1);
  });

  it("tries one new context when the context cannot resume", async () => {
    FakeContext.initialState = "suspended";
    FakeContext.resumeWorks = false;
    const { playCueWithWebAudio } = await player();
    expect(playCueWithWebAudio("start", "electro-neon-switch")).toBe(true);
    await settle();
    expect(FakeContext.made).toHaveLength(2);
    expect(FakeContext.made[0]!.state).toBe("closed");
    expect(playedFiles()).toEqual([]);
  });

  it("answers false without an audio facility", async () => {
    vi.stubGlobal("AudioContext", undefined);
    const { playCueWithWebAudio } = await player();
    expect(playCueWithWebAudio("start", "electro-neon-switch")).toBe(false);
  });
});

describe("previewSoundTheme", () => {
  it("starts the four cues at 0, 520, 1,080 and 1,840 ms from the call", async () => {
    vi.useFakeTimers({ now: 0 });
    const fetchedAt: Array<[number, string]> = [];
    vi.stubGlobal("fetch", async (url: string) => {
      fetchedAt.push([Date.now(), url.replace(/^.*bubble-air-pop-/, "")]);
      return new Response(url);
    });
    const { previewSoundTheme } = await player();
    expect(previewSoundTheme("bubble-air-pop")).toBe(true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(fetchedAt).toEqual([
      [0, "start.wav"],
      [520, "stop.wav"],
      [1080, "success.wav"],
      [1840, "error.wav"],
    ]);
  });

  it.each(["none", "no-such-theme"])("refuses %s", async (theme) => {
    const { previewSoundTheme } = await player();
    expect(previewSoundTheme(theme)).toBe(false);
  });
});
