// One entry point for recording: the native recorder inside the desktop shell, a browser recorder
// with its own WAV encoder in the web preview. The microphone is always released at the end, also
// after failures.
import { invokeCommand, isDesktopRuntime } from "./native_bridge";
import type { RecordingResult, RecordingStarted } from "./native_types";
import { blobFromBase64, encodeWav16k, levelBandsFromSpectrum } from "./wav_encoder";

export interface RecorderHandle {
  startedAt: number;
  format: "wav";
  source: string;
  deviceName: string | null;
  requestedDeviceMissing: boolean;
  capturedDurationMs?: number;
  stop(): Promise<Blob>;
}

export type LevelCallback = (bands: number[]) => void;

export class MicrophoneDisconnectedError extends Error {
  readonly deviceName: string;
  constructor(deviceName: string, message: string) {
    super(message);
    this.name = "MicrophoneDisconnectedError";
    this.deviceName = deviceName;
  }
}

const disconnectPattern = /^The microphone (.+) was disconnected during recording\./;

export function asMicrophoneDisconnected(error: unknown): MicrophoneDisconnectedError | null {
  if (error instanceof MicrophoneDisconnectedError) return error;
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : null;
  if (text === null) return null;
  const match = disconnectPattern.exec(text);
  return match ? new MicrophoneDisconnectedError(match[1] ?? "", text) : null;
}

export async function startRecorder(
  source: string,
  onLevels?: LevelCallback,
  options: { deviceName?: string | null } = {},
): Promise<RecorderHandle> {
  if (isDesktopRuntime()) return startNativeRecorder(source, options.deviceName ?? null);
  const microphone = await openBrowserMicrophone();
  return browserWavRecorder(source, microphone, onLevels);
}

async function startNativeRecorder(source: string, deviceName: string | null): Promise<RecorderHandle> {
  const started = await invokeCommand<RecordingStarted>("start_native_recording", { deviceName });
  const handle: RecorderHandle = {
    startedAt: started.startedAt ? started.startedAt : Date.now(),
    format: "wav",
    source,
    deviceName: started.deviceName ?? null,
    requestedDeviceMissing: started.requestedDeviceMissing === true,
    async stop() {
      let result: RecordingResult;
      try {
        result = await invokeCommand<RecordingResult>("stop_native_recording");
      } catch (error) {
        throw asMicrophoneDisconnected(error) ?? error;
      }
      if (Number.isFinite(result.durationMs) && result.durationMs > 0) handle.capturedDurationMs = result.durationMs;
      return blobFromBase64(result.audioBase64, result.mimeType || "audio/wav");
    },
  };
  return handle;
}

export interface BrowserMicrophone {
  stream: MediaStream;
  release(): void;
}

export async function openBrowserMicrophone(timeoutMs = 10_000): Promise<BrowserMicrophone> {
  const media = globalThis.navigator?.mediaDevices;
  if (!media?.getUserMedia) throw new Error("Microphone capture is not available in this preview.");
  const request = media.getUserMedia({
    audio: { autoGainControl: true, channelCount: 1, echoCancellation: true, noiseSuppression: true },
  });
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(
      () => reject(new Error("Microphone setup timed out. Open Parlune, allow microphone access, and try again.")),
      timeoutMs,
    );
  });
  try {
    const stream = await Promise.race([request, timeout]);
    return { stream, release: () => stream.getTracks().forEach((t) => t.stop()) };
  } catch (error) {
    // A stream that still arrives after the failure is stopped at once.
    request.then((late) => late.getTracks().forEach((t) => t.stop())).catch(() => {});
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

function startLevelMeter(context: AudioContext, node: AudioNode, onLevels?: LevelCallback): () => void {
  if (!onLevels) return () => {};
  const analyser = context.createAnalyser();
  analyser.fftSize = 256;
  analyser.smoothingTimeConstant = 0.55;
  node.connect(analyser);
  const data = new Uint8Array(analyser.frequencyBinCount);
  const timer = setInterval(() => {
    try {
      analyser.getByteFrequencyData(data);
      onLevels(levelBandsFromSpectrum(data, 7));
    } catch {
      // one missed reading changes nothing
    }
  }, 80);
  return () => {
    clearInterval(timer);
    try {
      analyser.disconnect();
    } catch {
      // already gone
    }
  };
}

function browserWavRecorder(source: string, microphone: BrowserMicrophone, onLevels?: LevelCallback): RecorderHandle {
  let context: AudioContext | undefined;
  try {
    context = new AudioContext({ sampleRate: 16_000 });
    const ctx = context;
    const input = ctx.createMediaStreamSource(microphone.stream);
    const processor = ctx.createScriptProcessor(4096, 1, 1);
    const blocks: Float32Array[] = [];
    processor.onaudioprocess = (event) => {
      blocks.push(new Float32Array(event.inputBuffer.getChannelData(0)));
      event.outputBuffer.getChannelData(0).fill(0);
    };
    input.connect(processor);
    processor.connect(ctx.destination);
    const stopMeter = startLevelMeter(ctx, input, onLevels);
    return {
      startedAt: Date.now(),
      format: "wav",
      source,
      deviceName: null,
      requestedDeviceMissing: false,
      async stop() {
        try {
          stopMeter();
          processor.disconnect();
          input.disconnect();
          await ctx.close();
        } finally {
          microphone.release();
        }
        return encodeWav16k(blocks, ctx.sampleRate);
      },
    };
  } catch (error) {
    context?.close().catch(() => {});
    microphone.release();
    throw error;
  }
}
