// Playing a cue: the native player inside the desktop shell, the page's own copy of the same file
// when that fails or outside the shell. One shared audio context; each file is fetched and decoded
// at most once per page lifetime (a failure stays cached too). Failures are silent.
import { invokeCommand, ownsDesktopBridge } from "../bridge/native_bridge";
import { cueFile, soundThemes, type SoundCue } from "./sound_themes";

let sharedContext: AudioContext | null = null;
const decoded = new Map<string, Promise<AudioBuffer>>();

function createContext(): AudioContext | null {
  try {
    const Ctor = globalThis.AudioContext;
    return Ctor ? new Ctor() : null;
  } catch {
    return null;
  }
}

function currentContext(): AudioContext | null {
  if (sharedContext && sharedContext.state === "closed") sharedContext = null;
  sharedContext ??= createContext();
  return sharedContext;
}

function decode(url: string, context: AudioContext): Promise<AudioBuffer> {
  let pending = decoded.get(url);
  if (!pending) {
    pending = fetch(url).then(async (response) => {
      if (!response.ok) throw new Error(`Unable to load sound asset: ${response.status}`);
      return context.decodeAudioData(await response.arrayBuffer());
    });
    decoded.set(url, pending);
  }
  return pending;
}

function play(url: string, context: AudioContext): void {
  decode(url, context)
    .then((buffer) => {
      const source = context.createBufferSource();
      const gain = context.createGain();
      source.buffer = buffer;
      gain.gain.setValueAtTime(0.92, context.currentTime);
      source.connect(gain).connect(context.destination);
      source.onended = () => {
        try {
          source.disconnect();
          gain.disconnect();
        } catch {
          // already disconnected
        }
      };
      source.start(context.currentTime);
    })
    .catch(() => {});
}

function recreateAndPlay(url: string): boolean {
  sharedContext?.close().catch(() => {});
  sharedContext = createContext();
  const context = sharedContext;
  if (!context) return false;
  if (context.state === "suspended") {
    context.resume().then(() => play(url, context), () => {});
    return true;
  }
  if (context.state !== "running") return false;
  play(url, context);
  return true;
}

export function playCueWithWebAudio(cue: SoundCue, themeId: string): boolean {
  const url = cueFile(cue, themeId);
  if (!url) return false;
  const context = currentContext();
  if (!context) return false;
  if (context.state === "running") {
    play(url, context);
    return true;
  }
  context.resume().then(
    () => (context.state === "running" ? play(url, context) : recreateAndPlay(url)),
    () => recreateAndPlay(url),
  );
  return true;
}

export function playCue(cue: SoundCue, themeId: string = "electro-neon-switch"): boolean {
  if (themeId === "none") return false;
  if (ownsDesktopBridge()) {
    invokeCommand("play_sound_cue", { cue, variant: themeId }).catch(() => playCueWithWebAudio(cue, themeId));
    return true;
  }
  return playCueWithWebAudio(cue, themeId);
}

export function previewSoundTheme(themeId: string): boolean {
  const theme = soundThemes.find((t) => t.id === themeId);
  if (!theme?.assets) return false;
  const schedule: Array<[SoundCue, number]> = [["start", 0], ["stop", 520], ["success", 1080], ["error", 1840]];
  for (const [cue, delay] of schedule) setTimeout(() => playCue(cue, themeId), delay);
  return true;
}

// Fetches a cue file the way the page-side player does; for checks of the page's own policy.
export async function fetchCueBytes(cue: SoundCue, themeId: string): Promise<number> {
  const url = cueFile(cue, themeId);
  if (!url) throw new Error("No cue file");
  const response = await fetch(url);
  if (!response.ok) throw new Error(`Unable to load sound asset: ${response.status}`);
  return (await response.arrayBuffer()).byteLength;
}
