// One built-in character as inline SVG, built once per character and animated by its rig. Element
// ids inside the picture get this instance's prefix so that many pictures can share a page.
import { useLayoutEffect, useMemo, useRef } from "preact/hooks";
import { animationLoop } from "./avatar_animation";
import { avatarById, avatarLabel } from "./avatars/catalog";
import type { Reaction } from "./avatars/rigs";

let instances = 0;

export interface BuiltinAvatarProps {
  id: string;
  reaction: Reaction;
  energy: number;
  still: boolean;
  replayKey?: unknown;
}

export function BuiltinAvatar({ id, reaction, energy, still, replayKey }: BuiltinAvatarProps) {
  const def = avatarById(id);
  const svg = useRef<SVGSVGElement>(null);
  const prefix = useMemo(() => `pa${++instances}`, []);
  const markup = useMemo(() => def.picture().replace(/\{u\}/g, `${prefix}-${def.id}`), [def, prefix]);

  useLayoutEffect(() => {
    const element = svg.current;
    if (!element) return;
    return animationLoop(element, def, still ? null : { reaction, energy });
  }, [def, reaction, energy, still, replayKey]);

  return (
    <svg
      ref={svg}
      class="companion-avatar"
      viewBox="0 0 320 360"
      role="img"
      aria-label={avatarLabel(def)}
      data-family={def.family}
      shape-rendering={def.family === "pixel" ? "crispEdges" : undefined}
      dangerouslySetInnerHTML={{ __html: markup }}
    />
  );
}
