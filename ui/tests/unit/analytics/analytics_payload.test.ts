import { describe, expect, it } from "vitest";
import { analyticsErrorCode } from "../../../src/analytics/analytics_error_code";
import { buildAnalyticsPayload, isValidAnalyticsPayload } from "../../../src/analytics/analytics_schema";
import { detectPlatform } from "../../../src/analytics/detect_platform";
import { findForbiddenFields } from "../../../src/analytics/forbidden_fields";
import { sha256Hex, uuidV4 } from "../../../src/analytics/install_identity";

const base = { event: "dictation_completed" };

describe("payload schema", () => {
  it.each([
    ["the event alone", {}, true],
    ["an unknown event", { event: "app_closed" }, false],
    ["no event", { event: undefined }, false],
    ["a 64-digit lower-case hash", { anonymousIdHash: "a".repeat(64) }, true],
    ["a hash of 63 digits", { anonymousIdHash: "a".repeat(63) }, false],
    ["an upper-case hash", { anonymousIdHash: "A".repeat(64) }, false],
    ["a UUID event id", { eventId: "3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b" }, true],
    ["an event id that is not a UUID", { eventId: "event-1" }, false],
    ["each platform", { platform: "web" }, true],
    ["an unknown platform", { platform: "freebsd" }, false],
    ["a version of 160 characters after trimming", { appVersion: `  ${"1".repeat(160)}  ` }, true],
    ["a version of 161 characters", { appVersion: "1".repeat(161) }, false],
    ["a version that is a number", { appVersion: 1 }, false],
    ["privacy mode nimbra", { privacyMode: "nimbra", provider: "nimbra" }, true],
    ["an unknown provider", { provider: "other" }, false],
    ["model tier unknown", { modelTier: "unknown" }, true],
    ["a model id outside the seven", { modelId: "large-v2" }, false],
    ["language auto", { language: "auto" }, true],
    ["speech language vi", { language: "vi" }, true],
    ["a language outside the speech languages", { language: "ru" }, false],
    ["mode prompt", { mode: "prompt" }, true],
    ["an unknown mode", { mode: "note" }, false],
    ["durationSeconds 0 and 86,400", { durationSeconds: 86_400 }, true],
    ["durationSeconds 86,401", { durationSeconds: 86_401 }, false],
    ["durationSeconds negative", { durationSeconds: -1 }, false],
    ["durationSeconds fractional", { durationSeconds: 1.5 }, false],
    ["durationSeconds as text", { durationSeconds: "3" }, false],
    ["wordCount 1,000,000", { wordCount: 1_000_000 }, true],
    ["wordCount 1,000,001", { wordCount: 1_000_001 }, false],
    ["outcome discarded", { outcome: "discarded" }, true],
    ["an unknown outcome", { outcome: "sent" }, false],
    ["a listed error code", { errorCode: "invalid_nimbra_audio" }, true],
    ["an unlisted error code", { errorCode: "oops" }, false],
    ["a field outside the schema", { sessionId: "s1" }, false],
    ["a harmless-looking extra field", { debug: true }, false],
  ])("%s", (_name, fields, valid) => {
    expect(isValidAnalyticsPayload({ ...base, ...fields })).toBe(valid);
  });

  it("refuses what is not an object", () => {
    for (const value of [null, "dictation_completed", [base], 3]) expect(isValidAnalyticsPayload(value)).toBe(false);
  });
});

describe("forbidden field names", () => {
  it.each([
    [{ raw_text: "x" }, ["raw_text"]],
    [{ "RAW-TEXT": "x" }, ["RAW-TEXT"]],
    [{ apiKey: "k", API_KEY: "k" }, ["API_KEY", "apiKey"]],
    [{ nested: { transcript: "x" } }, ["nested.transcript"]],
    [{ list: [{ ok: 1 }, { snippet: "x" }] }, ["list.1.snippet"]],
    [{ segments: [{ text: "x" }] }, ["segments", "segments.0.text"]],
    [{ wordCount: 3, outcome: "pasted", texture: "x", contents: "x" }, []],
  ])("%j gives %j", (payload, paths) => {
    expect(findForbiddenFields(payload)).toEqual(paths);
  });

  it("covers all 29 names", () => {
    const names = "audio audioBlob audioUrl body content finalText initialPrompt messageContent messages prompt promptTerms promptText rawText snippet snippetReplacement transcript transcribedText transcription transcriptionText transcriptText text summary meetingSummary segments dictionary dictionaryTerms snippets providerCredentials apiKey".split(" ");
    for (const name of names) expect(findForbiddenFields({ [name]: 1 })).toEqual([name]);
  });
});

describe("buildAnalyticsPayload", () => {
  const context = { platform: "linux" as const, appVersion: "1.2.3" };
  const hash = "f".repeat(64);

  it("puts the common fields first and copies the known ones as given", () => {
    const payload = buildAnalyticsPayload("dictation_completed", { wordCount: 4, outcome: "pasted", language: "de", mode: undefined }, context, hash);
    expect(Object.keys(payload)).toEqual(["event", "anonymousIdHash", "platform", "appVersion", "language", "wordCount", "outcome"]);
    expect(payload).toMatchObject({ appVersion: "1.2.3", wordCount: 4, outcome: "pasted", language: "de" });
  });

  it("adds the event id only when given, and no version when the context has none", () => {
    const payload = buildAnalyticsPayload("app_first_open", {}, { platform: "unknown" }, hash, "3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b");
    expect(payload).toEqual({ event: "app_first_open", anonymousIdHash: hash, platform: "unknown", eventId: "3f2b8c1e-9a4d-4e6f-8b2a-1c3d5e7f9a0b" });
  });

  it("leaves out a model id outside the seven instead of failing the event", () => {
    const payload = buildAnalyticsPayload("model_download_started", { modelId: "large-v2" }, context, hash);
    expect(payload).not.toHaveProperty("modelId");
    expect(isValidAnalyticsPayload(payload)).toBe(true);
  });

  it("copies unknown fields, so the check drops the event rather than cleaning it", () => {
    const payload = buildAnalyticsPayload("paste_completed", { windowTitle: "Mail" }, context, hash);
    expect(payload.windowTitle).toBe("Mail");
    expect(isValidAnalyticsPayload(payload)).toBe(false);
  });

  it("neither trims nor fills in defaults", () => {
    const payload = buildAnalyticsPayload("paste_completed", {}, { platform: "linux", appVersion: " 1.0 " }, hash);
    expect(payload.appVersion).toBe(" 1.0 ");
    expect(payload).not.toHaveProperty("durationSeconds");
  });
});

describe("analyticsErrorCode", () => {
  const coded = (code: unknown) => Object.assign(new Error("failed"), { code });
  it.each([
    ["paste", coded("nimbra_unavailable"), "nimbra_unavailable"],
    ["transcription", coded("x_y"), "nimbra_unavailable"],
    ["transcription", coded("invalid_nimbra_audio"), "invalid_nimbra_audio"],
    ["paste", coded("x_y"), "paste_failed"],
    ["recording", new Error("no code"), "recording_failed"],
    ["recording", coded(null), "recording_failed"],
    ["permission", "text error", "mic_permission_denied"],
    ["model", undefined, "model_not_ready"],
    ["transcription", null, "transcription_failed"],
    ["paste", {}, "paste_failed"],
    ["upload", new Error("x"), "unknown"],
    ["toString", new Error("x"), "unknown"],
  ])("%s stage, %j -> %s", (stage, error, code) => {
    expect(analyticsErrorCode(stage, error)).toBe(code);
  });
});

describe("detectPlatform", () => {
  it.each([
    [{ userAgentData: { platform: "Windows" }, platform: "Linux x86_64" }, "windows"],
    [{ platform: "MacIntel" }, "macos"],
    [{ platform: "Linux x86_64" }, "linux"],
    [{ userAgent: "Mozilla/5.0 (X11; Ubuntu) AppleWebKit" }, "linux"],
    [{ platform: "", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" }, "linux"],
    [{ userAgent: "Darwin" }, "windows"], // "darwin" contains "win": checked first, as the rule says
    [{}, "unknown"],
    [undefined, "unknown"],
  ])("%j -> %s", (nav, platform) => {
    expect(detectPlatform(nav)).toBe(platform);
  });
});

// Node's own Web Crypto, also on Node 18 where it is not yet a global; this tsconfig has no Node types.
const nodeCrypto = "node:crypto";
const { webcrypto } = (await import(nodeCrypto)) as { webcrypto: Crypto };

describe("installation identity", () => {
  it("hashes with SHA-256 into lower-case hexadecimal", async () => {
    expect(await sha256Hex("abc", webcrypto.subtle)).toBe(
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    );
  });

  it("makes version-4 UUIDs that the schema accepts", () => {
    const ids = new Set(Array.from({ length: 20 }, () => uuidV4(webcrypto)));
    expect(ids.size).toBe(20);
    for (const id of ids) {
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      expect(isValidAnalyticsPayload({ event: "app_first_open", eventId: id })).toBe(true);
    }
  });
});
