import { describe, expect, it, vi } from "vitest";
import type { TranscribeOptions } from "../../src/bridge/commands";
import type { HttpReply } from "../../src/bridge/native_types";
import { NimbraError, nimbraErrorMessage } from "../../src/transcription/nimbra_error";
import { promptTermsFromDictionary } from "../../src/transcription/prompt_terms";
import { transcribeLocal, type LocalTranscriptionDeps, type LocalTranscriptionOptions } from "../../src/transcription/transcribe_local";
import {
  transcribeNimbra,
  type NimbraTranscriptionDeps,
  type NimbraTranscriptionOptions,
} from "../../src/transcription/transcribe_nimbra";

const wav = () => new Blob([new Uint8Array([1, 2, 3])], { type: "audio/wav" });

describe("promptTermsFromDictionary", () => {
  it("keeps the first 80 trimmed terms longer than one code unit", () => {
    const many = Array.from({ length: 100 }, (_, i) => (i % 10 === 0 ? "a" : `term${i}`));
    const terms = promptTermsFromDictionary(["  x ", ...many]);
    expect(terms).toHaveLength(80);
    expect(terms[0]).toBe("term1");
    expect(terms).not.toContain("a");
    expect(terms).not.toContain("x");
  });

  it("counts UTF-16 code units", () => {
    expect(promptTermsFromDictionary(["中", "中文", "😀", " é "])).toEqual(["中文", "😀"]);
  });
});

// A fake engine: each pass answers from the queue and advances the clock by its duration.
function fakeEngine(passes: Array<{ ms: number; text?: string; error?: string }>) {
  let clock = 0;
  const calls: TranscribeOptions[] = [];
  const deps: LocalTranscriptionDeps = {
    now: () => clock,
    transcribe: async (_recording, options) => {
      calls.push(options);
      const pass = passes.shift();
      if (!pass) throw new Error("no more passes");
      clock += pass.ms;
      if (pass.error !== undefined) throw new Error(pass.error);
      return pass.text ?? "";
    },
  };
  return { deps, calls };
}

const localOptions = (profile: LocalTranscriptionOptions["profile"], extra: Partial<LocalTranscriptionOptions> = {}): LocalTranscriptionOptions => ({
  language: "en",
  dictionary: ["kubectl"],
  snippets: [],
  mode: "message",
  profile,
  ...extra,
});

describe("transcribeLocal", () => {
  it("returns the first pass with the cleanup applied", async () => {
    const { deps, calls } = fakeEngine([{ ms: 1000, text: "run kubectl period" }]);
    const result = await transcribeLocal(wav(), localOptions("balanced", { modelId: "small" }), deps);
    expect(result).toEqual({ rawText: "run kubectl period", finalizedText: "Run kubectl.", language: "en", profileUsed: "balanced", fallbackUsed: false });
    expect(calls).toEqual([{ language: "en", dictionary: ["kubectl"], mode: "message", source: "microphone", profile: "balanced", modelId: "small" }]);
  });

  it("sends no model id when none is chosen", async () => {
    const { deps, calls } = fakeEngine([{ ms: 1, text: "x" }]);
    await transcribeLocal(wav(), localOptions("fast", { modelId: "" }), deps);
    expect(calls[0]).not.toHaveProperty("modelId");
  });

  it.each([
    ["balanced", 31_000, true],
    ["quality", 30_001, true],
    ["balanced", 30_000, false],
    ["fast", 31_000, false],
  ] as const)("a %s pass of %i ms warns: %s", async (profile, ms, warns) => {
    const { deps } = fakeEngine([{ ms, text: "hello" }]);
    const result = await transcribeLocal(wav(), localOptions(profile), deps);
    expect(result.slowWarning).toBe(warns ? "This local pass was slow. Switch to Fast profile or a lighter model for lower latency." : undefined);
  });

  it("retries a failed pass once with the fast profile, without a slow warning", async () => {
    const { deps, calls } = fakeEngine([{ ms: 40_000, error: "decoder crashed" }, { ms: 40_000, text: "hallo welt" }]);
    const result = await transcribeLocal(wav(), localOptions("quality", { language: "auto" }), deps);
    expect(calls.map((c) => c.profile)).toEqual(["quality", "fast"]);
    expect(result).toMatchObject({ profileUsed: "fast", fallbackUsed: true, finalizedText: "Hallo welt.", language: "en" });
    expect(result).not.toHaveProperty("slowWarning");
  });

  it("fails with the retry's error", async () => {
    const { deps } = fakeEngine([{ ms: 1, error: "first" }, { ms: 1, error: "second" }]);
    await expect(transcribeLocal(wav(), localOptions("balanced"), deps)).rejects.toThrow("second");
  });

  it.each([
    ["a fast pass", "fast", "decoder crashed"],
    ["a missing engine file", "quality", "Parlune's Local Engine Could Not Start because a file it needs is missing."],
  ] as const)("does not retry %s", async (_name, profile, error) => {
    const { deps, calls } = fakeEngine([{ ms: 1, error }, { ms: 1, text: "never" }]);
    await expect(transcribeLocal(wav(), localOptions(profile), deps)).rejects.toThrow(error);
    expect(calls).toHaveLength(1);
  });

  it("uses the Chinese rules for a Chinese text in auto", async () => {
    const { deps } = fakeEngine([{ ms: 1, text: "你好 逗号 世界" }]);
    const result = await transcribeLocal(wav(), localOptions("fast", { language: "auto" }), deps);
    expect(result).toMatchObject({ language: "zh", finalizedText: "你好，世界。" });
  });
});

describe("nimbraErrorMessage", () => {
  const tail = " Try again, or switch to Local if you need the transcript now.";
  it.each([
    [{ error: " nimbra_transcription_failed ", message: "x" }, "de", `Nimbra could not finish this recording.${tail}`],
    [{ error: "invalid_nimbra_audio" }, "auto", "Nimbra could not read this recording. Try recording again; if it repeats, switch to Local."],
    [
      { error: "invalid_nimbra_request", message: "Bad language" },
      "auto",
      "Nimbra service rejected automatic language detection. Update Parlune, then try again. Switch to Local if you need the transcript now.",
    ],
    [{ error: "invalid_nimbra_request", message: "Bad  \n language" }, "de", `Bad language${tail}`],
    [{ error: "invalid_nimbra_request" }, "de", `Nimbra could not finish this recording (invalid nimbra request).${tail}`],
    [{ error: " invalid_nimbra_request" }, "auto", `Nimbra could not finish this recording (invalid nimbra request).${tail}`],
    [{ message: "Upstream busy" }, "en", `Upstream busy${tail}`],
    [{ message: "Please TRY later" }, "en", "Please TRY later"],
    [{ message: "Busy; switch to Local." }, "en", "Busy; switch to Local."],
    [{ message: "   ", error: 5 }, "en", `Nimbra could not finish this recording.${tail}`],
    [{}, "en", `Nimbra could not finish this recording.${tail}`],
  ])("%j in %s", (reply, language, message) => {
    expect(nimbraErrorMessage(reply, language)).toBe(message);
  });
});

const nimbraOptions = (extra: Partial<NimbraTranscriptionOptions> = {}): NimbraTranscriptionOptions => ({
  clientSessionId: "cloud_1",
  language: "auto",
  dictionary: ["secret term"],
  snippets: [{ trigger: "sig", replacement: "Best" }],
  mode: "message",
  durationSeconds: 3,
  appVersion: "1.2.3",
  platform: "linux",
  ...extra,
});

function relayDeps(answer: () => Promise<HttpReply>) {
  const relay = vi.fn((_url: string, _headers: Record<string, string>, _body: unknown) => answer());
  const deps: NimbraTranscriptionDeps = {
    baseUrl: () => "https://api.example/",
    credentials: () => ({ authorization: null, userId: null }),
    isDesktop: () => true,
    relay,
    fetch: () => Promise.reject(new Error("no fetch in the desktop runtime")),
  };
  return { deps, relay };
}

describe("transcribeNimbra through the relay", () => {
  it("sends the body in its key order without dictionary or snippets", async () => {
    const { deps, relay } = relayDeps(async () => ({ status: 200, body: { text: "sig here" } }));
    const result = await transcribeNimbra(wav(), nimbraOptions(), deps);
    const [url, headers, body] = relay.mock.calls[0]!;
    expect(url).toBe("https://api.example");
    expect(headers).toEqual({});
    expect(JSON.stringify(body)).toBe(
      '{"clientSessionId":"cloud_1","audioBase64":"AQID","mimeType":"audio/wav","durationSeconds":3,"language":"auto","mode":"message","platform":"linux","appVersion":"1.2.3"}',
    );
    expect(result).toEqual({ rawText: "sig here", finalizedText: "Best here.", language: "en", fallbackUsed: false });
  });

  it("leaves the platform out when there is none and defaults the media type", async () => {
    const { deps, relay } = relayDeps(async () => ({ status: 200, body: { text: "x" } }));
    await transcribeNimbra(new Blob([new Uint8Array([1])]), nimbraOptions({ platform: null }), deps);
    const body = relay.mock.calls[0]![2] as Record<string, unknown>;
    expect(body).not.toHaveProperty("platform");
    expect(body.mimeType).toBe("audio/wav");
  });

  it.each([
    [true, true],
    ["true", false],
  ])("fallbackUsed %j gives %s", async (flag, want) => {
    const { deps } = relayDeps(async () => ({ status: 200, body: { text: "hi", fallbackUsed: flag } }));
    expect((await transcribeNimbra(wav(), nimbraOptions(), deps)).fallbackUsed).toBe(want);
  });

  it("maps a failed reply to a NimbraError with the service's code", async () => {
    const { deps } = relayDeps(async () => ({ status: 422, body: { error: " invalid_nimbra_audio " } }));
    const error = await transcribeNimbra(wav(), nimbraOptions(), deps).catch((e) => e);
    expect(error).toBeInstanceOf(NimbraError);
    expect(error).toMatchObject({ name: "NimbraError", code: "invalid_nimbra_audio" });
    expect(error.message).toBe("Nimbra could not read this recording. Try recording again; if it repeats, switch to Local.");
  });

  it("reads a reply without a numeric status as 500 and a body that is no object as empty", async () => {
    const { deps } = relayDeps(async () => ({ status: "ok", body: ["text"] }) as unknown as HttpReply);
    const error = await transcribeNimbra(wav(), nimbraOptions(), deps).catch((e) => e);
    expect(error).toMatchObject({ name: "NimbraError", code: undefined });
  });

  it("fails plainly on a 2xx reply without a text", async () => {
    const { deps } = relayDeps(async () => ({ status: 204, body: { text: 5 } }));
    const error = await transcribeNimbra(wav(), nimbraOptions(), deps).catch((e) => e);
    expect(error).not.toBeInstanceOf(NimbraError);
    expect(error.message).toBe("Nimbra returned no transcript.");
  });

  it.each([
    ['{"message":"Could not reach Nimbra.","code":"nimbra_network_error"}', "Could not reach Nimbra.", "nimbra_network_error"],
    ['{"message":"  ","code":"x"}', '{"message":"  ","code":"x"}', undefined],
    ["Invalid Nimbra base URL.", "Invalid Nimbra base URL.", undefined],
  ])("turns the relay failure %s into a NimbraError", async (text, message, code) => {
    const { deps } = relayDeps(() => Promise.reject(text));
    const error = await transcribeNimbra(wav(), nimbraOptions(), deps).catch((e) => e);
    expect(error).toBeInstanceOf(NimbraError);
    expect({ message: error.message, code: error.code }).toEqual({ message, code });
  });

  it("passes the credentials when there are some", async () => {
    const { deps, relay } = relayDeps(async () => ({ status: 200, body: { text: "x" } }));
    deps.credentials = () => ({ authorization: "Bearer t", userId: "u1" });
    await transcribeNimbra(wav(), nimbraOptions(), deps);
    expect(relay.mock.calls[0]![1]).toEqual({ authorization: "Bearer t", "x-user-id": "u1" });
  });
});

describe("transcribeNimbra in the web preview", () => {
  const previewDeps = (fetch: NimbraTranscriptionDeps["fetch"]): NimbraTranscriptionDeps => ({
    baseUrl: () => "http://localhost:8787",
    credentials: () => ({ authorization: null, userId: "u1" }),
    isDesktop: () => false,
    relay: () => Promise.reject(new Error("no relay in the preview")),
    fetch,
  });

  it("posts the body as JSON", async () => {
    const fetch = vi.fn(async () => new Response(JSON.stringify({ text: "hola" }), { status: 200 }));
    const result = await transcribeNimbra(wav(), nimbraOptions({ language: "es" }), previewDeps(fetch));
    expect(result.finalizedText).toBe("Hola.");
    const [url, init] = fetch.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe("http://localhost:8787/v1/nimbra/transcribe");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ "content-type": "application/json", "x-user-id": "u1" });
    expect(JSON.parse(init.body as string)).toMatchObject({ clientSessionId: "cloud_1", language: "es" });
  });

  it("reads an unparsable failed reply as empty", async () => {
    const fetch = async () => new Response("<html>", { status: 502 });
    await expect(transcribeNimbra(wav(), nimbraOptions(), previewDeps(fetch))).rejects.toThrow(
      "Nimbra could not finish this recording. Try again, or switch to Local if you need the transcript now.",
    );
  });

  it("lets a network failure through as it is", async () => {
    const failure = new TypeError("Failed to fetch");
    await expect(transcribeNimbra(wav(), nimbraOptions(), previewDeps(() => Promise.reject(failure)))).rejects.toBe(failure);
  });
});
