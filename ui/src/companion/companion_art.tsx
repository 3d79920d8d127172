// The companion's character: the user's image, or a built-in picture animated by its rig. Motion
// off, `animate` false or the system's reduced-motion wish draw the still neutral pose.
import { useState } from "preact/hooks";
import { avatarById } from "./avatars/catalog";
import { motionEnergy, reactionOfPhase, type Reaction } from "./avatars/rigs";
import { BuiltinAvatar } from "./builtin_avatar";
import { CustomAvatarImage } from "./custom_avatar_image";
import { useReducedMotion } from "./use_reduced_motion";

export interface CompanionArtProps {
  avatar: string;
  customAvatarDataUrl?: string;
  customAvatarName?: string;
  phase?: string;
  motion?: string;
  animate?: boolean;
  previewPhase?: Reaction;
  replayKey?: unknown;
  shape?: "original" | "circle";
}

export function CompanionArt(props: CompanionArtProps) {
  const { avatar, customAvatarDataUrl, phase = "idle", motion = "natural", animate = true, shape = "original" } = props;
  const reduced = useReducedMotion();
  const [failedUrl, setFailedUrl] = useState<string | null>(null);
  const url = avatar === "custom" ? customAvatarDataUrl : undefined;
  if (url && failedUrl !== url) {
    return (
      <span class={`companion-art companion-art--${shape}`} data-avatar="custom">
        <CustomAvatarImage dataUrl={url} name={props.customAvatarName} shape={shape} onError={() => setFailedUrl(url)} />
      </span>
    );
  }
  const def = avatarById(avatar);
  const effectiveMotion = reduced ? "off" : motion;
  const energy = motionEnergy[effectiveMotion] ?? 1;
  const still = !animate || energy === 0;
  const reaction = props.previewPhase ?? reactionOfPhase[phase] ?? "idle";
  return (
    <span class={`companion-art companion-art--${shape}`} data-avatar={def.id} data-motion={effectiveMotion}>
      <BuiltinAvatar id={def.id} reaction={reaction} energy={energy} still={still} replayKey={props.replayKey} />
    </span>
  );
}
