// What the avatar picker shows and the little state it keeps: the style filter, the previewed
// reaction and a replay counter. The chosen avatar, motion and image belong to the settings; the
// picker only reports choices, so none of that is held here.
import type { CustomCompanionAvatar } from "../settings/settings_store";
import { avatarById, avatarFamilies, builtinAvatars, familyLabels, type AvatarDefinition, type AvatarFamily } from "./avatars/catalog";
import type { Reaction } from "./avatars/rigs";

export type StyleFilter = "all" | AvatarFamily;
export type Motion = "quiet" | "natural" | "lively" | "off";

export const styleFilters: { id: StyleFilter; label: string }[] = [
  { id: "all", label: "All styles" },
  ...avatarFamilies.map((id) => ({ id, label: familyLabels[id] })),
];

export const motionChoices: { motion: Motion; label: string }[] = [
  { motion: "quiet", label: "Quiet" },
  { motion: "natural", label: "Natural" },
  { motion: "lively", label: "Lively" },
  { motion: "off", label: "Still" },
];

export const previewReactions: { reaction: Reaction; label: string }[] = [
  { reaction: "hello", label: "Say hello" },
  { reaction: "listening", label: "Listening" },
  { reaction: "thinking", label: "Thinking" },
  { reaction: "done", label: "Celebrate" },
];

export const libraryCount = `${builtinAvatars.length} characters · ${avatarFamilies.length} styles`;

export function avatarsOfStyle(filter: StyleFilter): AvatarDefinition[] {
  return filter === "all" ? builtinAvatars : builtinAvatars.filter((a) => a.family === filter);
}

// The preview's caption. "custom" without an image draws the dog, so it is captioned as the dog.
export interface PreviewCaption {
  custom: boolean;
  name: string;
  line: string;
}

export function previewCaption(avatar: string, customAvatar: CustomCompanionAvatar | null): PreviewCaption {
  if (avatar === "custom" && customAvatar) {
    return { custom: true, name: customAvatar.name || "My image", line: "Your original image, kept on this device." };
  }
  return { custom: false, name: avatarById(avatar).name, line: "A little company, with a character of its own." };
}

export function customChoiceLabel(customAvatar: CustomCompanionAvatar): string {
  return customAvatar.name ? `Custom ${customAvatar.name}` : "Custom";
}

export interface LibraryState {
  filter: StyleFilter;
  reaction: Reaction;
  replay: number;
}

export const initialLibraryState: LibraryState = { filter: "all", reaction: "hello", replay: 0 };

// Choosing a reaction plays it from its start, also when it is the one already shown.
export function chooseReaction(state: LibraryState, reaction: Reaction): LibraryState {
  return { ...state, reaction, replay: state.replay + 1 };
}

export function chooseStyle(state: LibraryState, filter: StyleFilter): LibraryState {
  return { ...state, filter };
}

// A chosen character greets with the reaction currently previewed.
export function replayPreview(state: LibraryState): LibraryState {
  return { ...state, replay: state.replay + 1 };
}
