// The on-device request: one pass with the chosen profile and, when it fails, one retry with the
// fast profile. A missing engine file is not retried: the second pass would fail the same way.
import { transcribeQuiren, type TranscribeOptions } from "../bridge/commands";
import { cleanTranscript, type CleanupOptions, type DecodingProfile, type TranscriptionResult } from "./transcription_result";

export interface LocalTranscriptionOptions extends CleanupOptions {
  modelId?: string;
  profile: DecodingProfile;
}

export interface LocalTranscriptionDeps {
  transcribe: (recording: Blob, options: TranscribeOptions) => Promise<string>;
  now: () => number;
}

const defaultDeps: LocalTranscriptionDeps = { transcribe: transcribeQuiren, now: () => Date.now() };

export const slowPassMs = 30_000;
export const slowPassWarning = "This local pass was slow. Switch to Fast profile or a lighter model for lower latency.";

export async function transcribeLocal(
  recording: Blob,
  options: LocalTranscriptionOptions,
  deps: LocalTranscriptionDeps = defaultDeps,
): Promise<TranscriptionResult> {
  const pass = (profile: DecodingProfile) => {
    const args: TranscribeOptions = {
      language: options.language,
      dictionary: [...options.dictionary],
      mode: options.mode,
      source: "microphone",
      profile,
    };
    if (options.modelId) args.modelId = options.modelId;
    return deps.transcribe(recording, args);
  };
  const startedAt = deps.now();
  let text: string;
  let profileUsed = options.profile;
  let slowWarning: string | undefined;
  try {
    text = await pass(options.profile);
    if (deps.now() - startedAt > slowPassMs && options.profile !== "fast") slowWarning = slowPassWarning;
  } catch (error) {
    if (options.profile === "fast" || engineCannotStart(error)) throw error;
    text = await pass("fast");
    profileUsed = "fast";
  }
  const result: TranscriptionResult = { ...cleanTranscript(text, options), profileUsed, fallbackUsed: profileUsed !== options.profile };
  if (slowWarning) result.slowWarning = slowWarning;
  return result;
}

function engineCannotStart(error: unknown): boolean {
  const text = error instanceof Error ? error.message : String(error);
  return text.toLowerCase().includes("local engine could not start");
}
