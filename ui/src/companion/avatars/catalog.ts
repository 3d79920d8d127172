// The thirteen built-in characters in display order, with their names, styles, spoken labels,
// rigs and the pivot points their moving pieces turn about (in the 320 x 360 picture).
import { cat, dog, mimo } from "./pet_pictures";
import { iris, marcus, nova, sage } from "./people_pictures";
import { byte, ink, luma, orbit, pico, toto } from "./figure_pictures";

export type AvatarFamily = "soft" | "pixel" | "minimal" | "storybook" | "tactile" | "character";
export type RigKind = "people" | "pet" | "part";
export type Pivot = [number, number];

export interface AvatarDefinition {
  id: string;
  name: string;
  family: AvatarFamily;
  rig: RigKind;
  picture: () => string;
  pivots: Record<string, Pivot>;
}

export const familyLabels: Record<AvatarFamily, string> = {
  soft: "Soft & rounded",
  pixel: "Pixel adventure",
  minimal: "Minimal spirits",
  storybook: "Storybook",
  tactile: "Handmade",
  character: "People",
};

export const avatarFamilies = Object.keys(familyLabels) as AvatarFamily[];

// Pivots shared by most pictures; each character overrides where its pieces differ.
const common: Record<string, Pivot> = {
  root: [160, 340],
  lift: [160, 340],
  stance: [160, 340],
  shadow: [160, 342],
  body: [160, 300],
  head: [160, 210],
  feet: [160, 330],
  eyes: [160, 140],
  happyEyes: [160, 140],
  pupils: [160, 140],
  brows: [160, 114],
  mouth: [160, 192],
  openMouth: [160, 192],
  ears: [160, 110],
  tail: [222, 272],
  armL: [104, 236],
  armR: [216, 236],
  accessory: [160, 210],
  celebrate: [160, 34],
  sparkles: [160, 150],
  glow: [160, 200],
};

const person: Record<string, Pivot> = {
  head: [160, 178],
  eyes: [160, 132],
  happyEyes: [160, 132],
  pupils: [160, 132],
  brows: [160, 112],
  mouth: [160, 156],
  openMouth: [160, 156],
  hair: [160, 120],
  armL: [118, 194],
  armR: [202, 194],
  skirt: [160, 236],
  flower: [200, 86],
  glasses: [160, 132],
  fist: [206, 268],
  body: [160, 280],
};

const define = (id: string, name: string, family: AvatarFamily, rig: RigKind, picture: () => string, pivots: Record<string, Pivot> = {}): AvatarDefinition => ({
  id,
  name,
  family,
  rig,
  picture,
  pivots: { ...common, ...pivots },
});

export const builtinAvatars: AvatarDefinition[] = [
  define("mimo", "MIMO", "soft", "pet", mimo, { eyes: [160, 170], happyEyes: [160, 170], pupils: [160, 170], brows: [160, 144], mouth: [160, 204], openMouth: [160, 204], head: [160, 230], ears: [160, 120], armL: [70, 208], armR: [250, 208] }),
  define("dog", "Dog", "soft", "pet", dog),
  define("cat", "Cat", "soft", "pet", cat, { eyes: [160, 144], happyEyes: [160, 144], pupils: [160, 144], brows: [160, 118], mouth: [160, 186], openMouth: [160, 186], armL: [119, 248], armR: [201, 248], tail: [220, 300] }),
  define("iris", "Iris", "soft", "people", iris, person),
  define("marcus", "Marcus", "soft", "people", marcus, person),
  define("toto", "TOTO", "soft", "part", toto, { eyes: [160, 136], happyEyes: [160, 136], pupils: [160, 136], mouth: [160, 180], openMouth: [160, 180], armL: [92, 224], armR: [228, 224], accessory: [160, 210] }),
  define("byte", "BYTE", "pixel", "part", byte, { head: [160, 192], armL: [92, 200], armR: [228, 200], accessory: [256, 112] }),
  define("orbit", "ORBIT", "pixel", "part", orbit, { head: [160, 184], armL: [84, 200], armR: [236, 200], accessory: [160, 24] }),
  define("luma", "LUMA", "minimal", "part", luma, { eyes: [160, 142], happyEyes: [160, 142], pupils: [160, 142], mouth: [160, 166], openMouth: [160, 166], head: [160, 180], armL: [88, 196], armR: [232, 196] }),
  define("ink", "INK", "storybook", "part", ink, { eyes: [160, 122], happyEyes: [160, 122], pupils: [160, 122], mouth: [160, 146], openMouth: [160, 146], head: [160, 170], armL: [122, 200], armR: [198, 200], accessory: [226, 262] }),
  define("pico", "PICO", "tactile", "part", pico, { eyes: [160, 150], happyEyes: [160, 150], pupils: [160, 150], mouth: [160, 176], openMouth: [160, 176], head: [160, 200], armL: [88, 220], armR: [232, 220] }),
  define("nova", "NOVA", "character", "part", nova, person),
  define("sage", "SAGE", "character", "part", sage, person),
];

export function avatarById(id: string): AvatarDefinition {
  return builtinAvatars.find((a) => a.id === id) ?? builtinAvatars[1];
}

export function avatarLabel(a: AvatarDefinition): string {
  if (a.id === "dog") return "Cartoon dog";
  if (a.id === "cat") return "Cartoon cat";
  return `${a.name} companion`;
}
