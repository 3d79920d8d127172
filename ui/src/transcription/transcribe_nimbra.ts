// The Nimbra request: the recording goes up in one JSON body through the native relay (or straight
// from the web preview); dictionary terms and snippets stay on the page and are applied afterwards.
// Nothing is retried and nothing falls back to the on-device engine.
import { nimbraTranscriptionRequest } from "../bridge/commands";
import { isDesktopRuntime } from "../bridge/native_bridge";
import type { HttpReply } from "../bridge/native_types";
import { blobToBase64 } from "../bridge/wav_encoder";
import { asReply, NimbraError, nimbraErrorMessage, relayFailure, type NimbraReply } from "./nimbra_error";
import { nimbraBaseUrl } from "./nimbra_service";
import { cleanTranscript, type CleanupOptions, type TranscriptionResult } from "./transcription_result";

export interface NimbraTranscriptionOptions extends CleanupOptions {
  clientSessionId: string;
  durationSeconds: number;
  appVersion: string;
  platform?: string | null;
}

export interface NimbraTranscriptionBody {
  clientSessionId: string;
  audioBase64: string;
  mimeType: string;
  durationSeconds: number;
  language: string;
  mode: string;
  platform?: string;
  appVersion: string;
}

export interface NimbraCredentials {
  authorization: string | null;
  userId: string | null;
}

export interface NimbraTranscriptionDeps {
  baseUrl: () => string;
  credentials: () => NimbraCredentials;
  isDesktop: () => boolean;
  relay: (apiBaseUrl: string, headers: Record<string, string>, body: unknown) => Promise<HttpReply>;
  fetch: (url: string, init: RequestInit) => Promise<Response>;
}

// The page keeps no cloud credentials; without them the service decides.
const noCredentials = (): NimbraCredentials => ({ authorization: null, userId: null });

const defaultDeps: NimbraTranscriptionDeps = {
  baseUrl: nimbraBaseUrl,
  credentials: noCredentials,
  isDesktop: isDesktopRuntime,
  relay: nimbraTranscriptionRequest,
  fetch: (url, init) => globalThis.fetch(url, init),
};

export async function buildNimbraBody(recording: Blob, options: NimbraTranscriptionOptions): Promise<NimbraTranscriptionBody> {
  return {
    clientSessionId: options.clientSessionId,
    audioBase64: await blobToBase64(recording),
    mimeType: recording.type || "audio/wav",
    durationSeconds: options.durationSeconds,
    language: options.language,
    mode: options.mode,
    ...(options.platform ? { platform: options.platform } : {}),
    appVersion: options.appVersion,
  };
}

export async function transcribeNimbra(
  recording: Blob,
  options: NimbraTranscriptionOptions,
  deps: NimbraTranscriptionDeps = defaultDeps,
): Promise<TranscriptionResult> {
  const baseUrl = deps.baseUrl().replace(/\/$/, "");
  const credentials = deps.credentials();
  const body = await buildNimbraBody(recording, options);
  const { status, reply } = deps.isDesktop() ? await viaRelay(deps, baseUrl, credentials, body) : await viaFetch(deps, baseUrl, credentials, body);
  if (status < 200 || status > 299) {
    const code = typeof reply.error === "string" && reply.error.trim() !== "" ? reply.error.trim() : undefined;
    throw new NimbraError(nimbraErrorMessage(reply, options.language), code);
  }
  if (typeof reply.text !== "string") throw new Error("Nimbra returned no transcript.");
  return { ...cleanTranscript(reply.text, options), fallbackUsed: reply.fallbackUsed === true };
}

interface JudgedReply {
  status: number;
  reply: NimbraReply;
}

function headerObject(credentials: NimbraCredentials): Record<string, string> {
  const headers: Record<string, string> = {};
  if (credentials.authorization) headers["authorization"] = credentials.authorization;
  if (credentials.userId) headers["x-user-id"] = credentials.userId;
  return headers;
}

async function viaRelay(deps: NimbraTranscriptionDeps, baseUrl: string, credentials: NimbraCredentials, body: NimbraTranscriptionBody): Promise<JudgedReply> {
  let answer: HttpReply;
  try {
    answer = await deps.relay(baseUrl, headerObject(credentials), body);
  } catch (error) {
    throw relayFailure(error);
  }
  return { status: typeof answer?.status === "number" ? answer.status : 500, reply: asReply(answer?.body) };
}

async function viaFetch(deps: NimbraTranscriptionDeps, baseUrl: string, credentials: NimbraCredentials, body: NimbraTranscriptionBody): Promise<JudgedReply> {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (credentials.authorization) headers["Authorization"] = credentials.authorization;
  if (credentials.userId) headers["x-user-id"] = credentials.userId;
  const response = await deps.fetch(`${baseUrl}/v1/nimbra/transcribe`, { method: "POST", headers, body: JSON.stringify(body) });
  const status = typeof response.status === "number" ? response.status : response.ok ? 200 : 500;
  let reply: NimbraReply = {};
  try {
    reply = asReply(await response.json());
  } catch {
    // an unreadable reply has no members
  }
  return { status, reply };
}
