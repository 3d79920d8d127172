// The avatar picker of the companion settings: a live preview with reaction buttons, the movement
// choice, the built-in characters by style and the user's own image. Choices go out through the
// callbacks; the picker keeps only its filter, the previewed reaction and the replay counter.
import { useState } from "preact/hooks";
import {
  avatarsOfStyle,
  chooseReaction,
  chooseStyle,
  customChoiceLabel,
  initialLibraryState,
  libraryCount,
  motionChoices,
  previewCaption,
  previewReactions,
  replayPreview,
  styleFilters,
  type Motion,
} from "../companion/avatar_library";
import { CompanionArt } from "../companion/companion_art";
import type { CustomCompanionAvatar } from "../settings/settings_store";
import { moveInRadioGroup, radioTabIndex } from "./radio_group_keys";
import "../styles/companion_library.css";

export interface CompanionLibraryProps {
  avatar: string;
  customAvatar: CustomCompanionAvatar | null;
  motion: Motion;
  onAvatarChange: (id: string) => void;
  onMotionChange: (motion: Motion) => void;
}

export function CompanionLibrary({ avatar, customAvatar, motion, onAvatarChange, onMotionChange }: CompanionLibraryProps) {
  const [state, setState] = useState(initialLibraryState);
  const caption = previewCaption(avatar, customAvatar);
  const choose = (id: string) => {
    setState(replayPreview);
    onAvatarChange(id);
  };
  return (
    <div class="companion-library">
      <div class="companion-library-preview">
        <div class="companion-library-stage">
          <CompanionArt
            avatar={caption.custom ? "custom" : avatar}
            customAvatarDataUrl={customAvatar?.dataUrl}
            customAvatarName={customAvatar?.name}
            motion={motion}
            previewPhase={state.reaction}
            replayKey={state.replay}
          />
        </div>
        <div class="companion-library-caption">
          <strong class="companion-library-name">{caption.name}</strong>
          <p>{caption.line}</p>
          {!caption.custom && (
            <div class="companion-library-reactions" role="group" aria-label="Preview a reaction">
              {previewReactions.map(({ reaction, label }) => (
                <button
                  key={reaction}
                  type="button"
                  class="text-button"
                  aria-pressed={state.reaction === reaction}
                  onClick={() => setState((s) => chooseReaction(s, reaction))}
                >
                  {label}
                </button>
              ))}
            </div>
          )}
        </div>
      </div>

      <div class="companion-library-motion" role="radiogroup" aria-label="Built-in companion movement" onKeyDown={moveInRadioGroup}>
        <strong>Built-in companion movement</strong>
        <div class="companion-library-choices">
          {motionChoices.map((m, index) => (
            <button
              key={m.motion}
              type="button"
              role="radio"
              aria-checked={motion === m.motion}
              tabIndex={radioTabIndex(motion === m.motion, index, motionChoices.some((c) => c.motion === motion))}
              onClick={() => onMotionChange(m.motion)}
            >
              {m.label}
            </button>
          ))}
        </div>
        <p class="companion-library-hint">
          Movement follows dictation status and respects your system’s reduced-motion setting. Uploaded animations keep their own
          playback.
        </p>
      </div>

      <div class="companion-library-heading">
        <h3>Built-in companions</h3>
        <span>{libraryCount}</span>
      </div>
      <div class="companion-library-styles" role="group" aria-label="Companion style">
        {styleFilters.map((f) => (
          <button key={f.id} type="button" aria-pressed={state.filter === f.id} onClick={() => setState((s) => chooseStyle(s, f.id))}>
            {f.label}
          </button>
        ))}
      </div>
      <div class="companion-library-grid">
        {avatarsOfStyle(state.filter).map((a) => (
          <button key={a.id} type="button" class="companion-library-item" aria-label={a.name} aria-pressed={avatar === a.id} onClick={() => choose(a.id)}>
            <CompanionArt avatar={a.id} animate={false} />
            <span>{a.name}</span>
          </button>
        ))}
      </div>

      <div class="companion-library-heading">
        <h3>My image</h3>
        <span>Stored locally</span>
      </div>
      {customAvatar ? (
        <button
          type="button"
          class="companion-library-item companion-library-custom"
          aria-label={customChoiceLabel(customAvatar)}
          aria-pressed={avatar === "custom"}
          onClick={() => choose("custom")}
        >
          <CompanionArt avatar="custom" customAvatarDataUrl={customAvatar.dataUrl} customAvatarName={customAvatar.name} animate={false} />
          <span>Custom</span>
          <span class="companion-library-custom-name">{customAvatar.name}</span>
        </button>
      ) : (
        <p class="companion-library-hint">Bring your own character. A transparent image usually works best.</p>
      )}
      <p class="companion-library-hint">
        PNG, JPG, WebP or GIF · up to 1.5 MB. The floating pet shows it in a circle: photos fill it, cut-outs with a transparent
        background fit inside whole. GIFs keep their animation. Switching companions does not remove your image. Uploading another
        image replaces this one.
      </p>
    </div>
  );
}
