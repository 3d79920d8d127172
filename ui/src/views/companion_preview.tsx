// A small live picture of the floating companion inside the workbench, shown while the companion is
// on. Hiding the preview switches the companion off altogether.
import { CompanionArt } from "../companion/companion_art";
import type { AppSettings } from "../settings/settings_store";

interface Props {
  companion: Pick<AppSettings, "companionAvatar" | "customCompanionAvatar" | "companionMotion">;
  phase: string;
  recording: boolean;
  shortcut: string;
  onHide(): void;
}

export function CompanionPreview({ companion, phase, recording, shortcut, onHide }: Props) {
  return (
    <aside class="companion-preview" aria-label="Floating companion preview">
      <span class="avatar">
        <CompanionArt
          avatar={companion.companionAvatar}
          customAvatarDataUrl={companion.customCompanionAvatar?.dataUrl}
          customAvatarName={companion.customCompanionAvatar?.name}
          phase={phase}
          motion={companion.companionMotion}
        />
      </span>
      <span class="label">{recording ? "Recording" : "Standing by"}</span>
      <span class="duration">{shortcut}</span>
      <button type="button" class="companion-preview-hide" title="Hide preview" aria-label="Hide preview" onClick={onHide}>
        ×
      </button>
    </aside>
  );
}
