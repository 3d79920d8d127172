// Drives one picture: the still neutral pose, or the rig's frames while visible. The people and part
// rigs expose the current reaction and a few pose values on the picture's root element.
import type { AvatarDefinition } from "./avatars/catalog";
import { PoseWriter } from "./avatars/pose_writer";
import { Animator, type Reaction } from "./avatars/rigs";
import { runWhileVisible } from "./animation_loop";

export function animationLoop(element: SVGSVGElement, def: AvatarDefinition, motion: { reaction: Reaction; energy: number } | null): () => void {
  const writer = new PoseWriter(element, def.pivots);
  if (!motion) {
    const pose = Animator.still(def);
    writer.apply(pose);
    if (def.rig !== "pet") element.setAttribute("data-phase", "idle");
    return () => {};
  }
  const animator = new Animator(def, motion.reaction, motion.energy);
  if (def.rig !== "pet") element.setAttribute("data-phase", motion.reaction);
  let summary: string | null = null;
  const draw = (dt: number) => {
    const pose = animator.step(dt);
    writer.apply(pose);
    const next = animator.summary(pose);
    if (next !== null && next !== summary) element.setAttribute("data-motion", (summary = next));
  };
  draw(0);
  return runWhileVisible(element, draw, () => animator.nextFrameDelay());
}
