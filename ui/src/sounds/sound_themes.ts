// The four cue sound themes and their files. The files are the native player's own copies in
// resources/, so the page's fallback plays byte-identical sounds.
import drumWarmCongaStart from "../../../resources/sounds/drum-warm-conga-start.wav";
import drumWarmCongaStop from "../../../resources/sounds/drum-warm-conga-stop.wav";
import drumWarmCongaSuccess from "../../../resources/sounds/drum-warm-conga-success.wav";
import drumWarmCongaError from "../../../resources/sounds/drum-warm-conga-error.wav";
import waterSoftDropletStart from "../../../resources/sounds/water-soft-droplet-start.wav";
import waterSoftDropletStop from "../../../resources/sounds/water-soft-droplet-stop.wav";
import waterSoftDropletSuccess from "../../../resources/sounds/water-soft-droplet-success.wav";
import waterSoftDropletError from "../../../resources/sounds/water-soft-droplet-error.wav";
import bubbleAirPopStart from "../../../resources/sounds/bubble-air-pop-start.wav";
import bubbleAirPopStop from "../../../resources/sounds/bubble-air-pop-stop.wav";
import bubbleAirPopSuccess from "../../../resources/sounds/bubble-air-pop-success.wav";
import bubbleAirPopError from "../../../resources/sounds/bubble-air-pop-error.wav";
import electroNeonSwitchStart from "../../../resources/sounds/electro-neon-switch-start.wav";
import electroNeonSwitchStop from "../../../resources/sounds/electro-neon-switch-stop.wav";
import electroNeonSwitchSuccess from "../../../resources/sounds/electro-neon-switch-success.wav";
import electroNeonSwitchError from "../../../resources/sounds/electro-neon-switch-error.wav";

export type SoundCue = "start" | "stop" | "success" | "error";

export interface SoundTheme {
  id: string;
  label: string;
  description: string;
  assets?: Record<SoundCue, string>;
}

export const defaultSoundTheme = "electro-neon-switch";

export const soundThemes: SoundTheme[] = [
  { id: "none", label: "Off", description: "Mute start, stop, success, and error sounds." },
  {
    id: "drum-warm-conga",
    label: "Warm conga",
    description: "Soft, clear percussion with a rounded low-mid body.",
    assets: { start: drumWarmCongaStart, stop: drumWarmCongaStop, success: drumWarmCongaSuccess, error: drumWarmCongaError },
  },
  {
    id: "water-soft-droplet",
    label: "Soft droplet",
    description: "Gentle water drops, short and quiet for repeated dictation.",
    assets: { start: waterSoftDropletStart, stop: waterSoftDropletStop, success: waterSoftDropletSuccess, error: waterSoftDropletError },
  },
  {
    id: "bubble-air-pop",
    label: "Air bubble",
    description: "Light bubble pops with soft transients and minimal fatigue.",
    assets: { start: bubbleAirPopStart, stop: bubbleAirPopStop, success: bubbleAirPopSuccess, error: bubbleAirPopError },
  },
  {
    id: "electro-neon-switch",
    label: "Neon switch",
    description: "Medium-pitched futuristic electronic UI sounds.",
    assets: {
      start: electroNeonSwitchStart,
      stop: electroNeonSwitchStop,
      success: electroNeonSwitchSuccess,
      error: electroNeonSwitchError,
    },
  },
];

// The file of a cue; an unknown theme or one without files uses the default theme's file.
export function cueFile(cue: SoundCue, themeId: string): string | null {
  const theme = soundThemes.find((t) => t.id === themeId);
  const assets = theme?.assets ?? soundThemes.find((t) => t.id === defaultSoundTheme)?.assets;
  return assets?.[cue] ?? null;
}
