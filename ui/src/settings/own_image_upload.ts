// The companion's own image: each choice or removal takes a new number, so the result of an older
// upload that finishes late is dropped instead of replacing a newer choice.
import { errorText } from "../bridge/native_bridge";
import type { CustomCompanionAvatar } from "./settings_store";

export type OwnImageOutcome =
  | { kind: "stored"; image: CustomCompanionAvatar }
  | { kind: "failed"; text: string }
  | { kind: "dropped" };

export class OwnImageUpload {
  private latest = 0;

  constructor(private readonly load: (file: File) => Promise<CustomCompanionAvatar>) {}

  async choose(file: File): Promise<OwnImageOutcome> {
    const mine = ++this.latest;
    try {
      const image = await this.load(file);
      return mine === this.latest ? { kind: "stored", image } : { kind: "dropped" };
    } catch (error) {
      if (mine !== this.latest) return { kind: "dropped" };
      return { kind: "failed", text: errorText(error, "Unable to use that avatar image.") };
    }
  }

  // Removing the image also drops an upload still running.
  remove(): void {
    this.latest += 1;
  }
}

// The settings a stored or removed image leads to: an image makes the avatar the own one; removing
// it turns an own avatar back into the default animal.
export function ownImagePatch(
  image: CustomCompanionAvatar | null,
  avatar: string,
): { customCompanionAvatar: CustomCompanionAvatar | null; companionAvatar?: "custom" | "dog" } {
  if (image) return { customCompanionAvatar: image, companionAvatar: "custom" };
  return avatar === "custom" ? { customCompanionAvatar: null, companionAvatar: "dog" } : { customCompanionAvatar: null };
}
