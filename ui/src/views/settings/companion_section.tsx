// Settings › Companion: whether the floating companion shows, its display mode, the avatar library,
// the user's own image and the dictation sounds. The texts of this section are English.
import { useId } from "preact/hooks";
import { ownImagePatch } from "../../settings/own_image_upload";
import type { AppSettings } from "../../settings/settings_store";
import { CompanionLibrary } from "../companion_library";
import { DictationSoundsBlock } from "./dictation_sounds_block";
import { OwnImageRow } from "./own_image_row";
import { ToggleRow } from "./toggle_row";

interface Props {
  settings: AppSettings;
  onChange(patch: Partial<AppSettings>): void;
}

const displayModes = [
  { id: "card", title: "Status card", line: "Quiet dictation panel" },
  { id: "pet", title: "Animated pet", line: "Cartoon companion" },
] as const;

export function CompanionSection({ settings, onChange }: Props) {
  const id = useId();
  return (
    <>
      <ToggleRow
        label="Show floating companion"
        checked={settings.companionEnabled}
        onChange={(companionEnabled) => onChange({ companionEnabled })}
      />
      <div class="companion-mode-picker" role="radiogroup" aria-label="Companion display mode">
        {displayModes.map((mode) => (
          <label key={mode.id}>
            <input
              type="radio"
              name="companion-display-mode"
              checked={settings.companionDisplayMode === mode.id}
              onChange={() => onChange({ companionDisplayMode: mode.id })}
              aria-labelledby={`${id}-${mode.id}`}
              aria-describedby={`${id}-${mode.id}-line`}
            />
            <strong id={`${id}-${mode.id}`}>{mode.title}</strong>
            <span id={`${id}-${mode.id}-line`}>{mode.line}</span>
          </label>
        ))}
      </div>
      <CompanionLibrary
        avatar={settings.companionAvatar}
        customAvatar={settings.customCompanionAvatar}
        motion={settings.companionMotion}
        onAvatarChange={(id) => onChange({ companionAvatar: id as AppSettings["companionAvatar"] })}
        onMotionChange={(companionMotion) => onChange({ companionMotion })}
      />
      <OwnImageRow
        image={settings.customCompanionAvatar}
        onImage={(image) => onChange(ownImagePatch(image, settings.companionAvatar))}
      />
      <DictationSoundsBlock value={settings.startSound} onChange={(startSound) => onChange({ startSound })} />
    </>
  );
}
