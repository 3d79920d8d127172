// The cue sound themes: one radio row per theme with a preview of its four cues. A preview that
// cannot play says so inline; choosing a theme or previewing again clears that.
import { useId, useState } from "preact/hooks";
import { previewSoundTheme } from "../../sounds/cue_player";
import { soundThemes } from "../../sounds/sound_themes";
import type { AppSettings } from "../../settings/settings_store";

interface Props {
  value: AppSettings["startSound"];
  onChange(startSound: AppSettings["startSound"]): void;
}

export const previewUnavailable = "Sound preview is unavailable in this environment.";

function tryPreview(themeId: string): boolean {
  try {
    return previewSoundTheme(themeId);
  } catch {
    return false;
  }
}

export function DictationSoundsBlock({ value, onChange }: Props) {
  const [error, setError] = useState("");
  const id = useId();
  return (
    <div class="start-sound-block">
      <div class="start-sound-heading">
        <strong>Dictation sounds</strong>
        <p class="advanced-description">Choose a theme for start, stop, success, and error cues.</p>
      </div>
      <div class="start-sound-list" role="radiogroup" aria-label="Dictation sounds">
        {soundThemes.map((theme) => (
          <div key={theme.id} class="start-sound-row">
            <label>
              <input
                type="radio"
                name="start-sound"
                checked={value === theme.id}
                onChange={() => {
                  setError("");
                  onChange(theme.id as AppSettings["startSound"]);
                }}
                aria-labelledby={`${id}-${theme.id}`}
                aria-describedby={`${id}-${theme.id}-line`}
              />
              <span class="start-sound-meta">
                <strong id={`${id}-${theme.id}`}>{theme.label}</strong>
                <span id={`${id}-${theme.id}-line`}>{theme.description}</span>
              </span>
            </label>
            <button
              type="button"
              class="start-sound-preview"
              disabled={theme.id === "none"}
              aria-label={theme.id === "none" ? undefined : `Preview ${theme.label}`}
              onClick={() => setError(tryPreview(theme.id) ? "" : previewUnavailable)}
            >
              {theme.id === "none" ? "Muted" : "Preview"}
            </button>
          </div>
        ))}
      </div>
      {error && (
        <p class="settings-inline-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
