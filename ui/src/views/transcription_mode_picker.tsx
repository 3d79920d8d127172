// The workbench's choice between Halvane (on this device) and Nimbra, with the lock control. While
// Nimbra is locked its option does not switch: it opens a note that points to the privacy settings.
// Texts come from the display-language table; accessible names are English. Each option is named by
// its title and described by its line; the group is one Tab stop, the arrows move within it.
import { useId, useState } from "preact/hooks";
import type { TranscriptionModeStore } from "../mode/transcription_mode";
import { en, type Texts } from "../texts/texts_en";
import { EngineBubble } from "./engine_bubble";
import { moveInRadioGroup, radioTabIndex } from "./radio_group_keys";
import { CloudIcon, DeviceIcon, LockIcon } from "./mode_icons";
import { useTranscriptionMode } from "./use_transcription_mode";
import "../styles/mode_controls.css";

interface Props {
  store: TranscriptionModeStore;
  texts?: Pick<Texts, "workbench" | "lock">;
  onOpenPrivacy: () => void;
}

type Bubble = "none" | "locked-note" | "lock-question";

export function TranscriptionModePicker({ store, texts = en, onOpenPrivacy }: Props) {
  const { transcriptionMode, nimbraLocked } = useTranscriptionMode(store);
  const [bubble, setBubble] = useState<Bubble>("none");
  const toggle = (which: Bubble) => setBubble((open) => (open === which ? "none" : which));
  const { workbench, lock } = texts;
  const id = useId();
  const localChecked = transcriptionMode === "local";
  const nimbraChecked = transcriptionMode === "nimbra" && !nimbraLocked;
  const anyChecked = localChecked || nimbraChecked;

  const chooseNimbra = () => {
    if (nimbraLocked) return toggle("locked-note");
    setBubble("none");
    void store.switchTranscriptionMode("nimbra");
  };
  const chooseLocal = () => {
    setBubble("none");
    void store.switchTranscriptionMode("local");
  };

  return (
    <>
      <div class="engine-mode-selector" role="radiogroup" aria-label="Transcription mode" onKeyDown={moveInRadioGroup}>
        <button
          type="button"
          role="radio"
          aria-checked={localChecked}
          aria-labelledby={`${id}-local`}
          aria-describedby={`${id}-local-line`}
          tabIndex={radioTabIndex(localChecked, 0, anyChecked)}
          class={`engine-mode-option engine-mode-option--local${localChecked ? " is-selected" : ""}`}
          onClick={chooseLocal}
        >
          <DeviceIcon />
          <span class="engine-mode-title" id={`${id}-local`}>
            {workbench.halvane}
          </span>
          <span class="engine-mode-line" id={`${id}-local-line`}>
            {workbench.halvaneShort}
          </span>
        </button>
        <button
          type="button"
          role="radio"
          aria-checked={nimbraChecked}
          aria-expanded={nimbraLocked ? bubble === "locked-note" : undefined}
          aria-labelledby={`${id}-nimbra`}
          aria-describedby={`${id}-nimbra-line`}
          tabIndex={radioTabIndex(nimbraChecked, 1, anyChecked)}
          data-focus-only={nimbraLocked ? "" : undefined}
          class={`engine-mode-option engine-mode-option--cloud${nimbraChecked ? " is-selected" : ""}${nimbraLocked ? " is-locked" : ""}`}
          onClick={chooseNimbra}
        >
          {nimbraLocked ? <LockIcon /> : <CloudIcon />}
          <span class="engine-mode-title" id={`${id}-nimbra`}>
            {workbench.nimbra}
          </span>
          <span class="engine-mode-line" id={`${id}-nimbra-line`}>
            {nimbraLocked ? lock.lockedShort : workbench.nimbraShort}
          </span>
        </button>
      </div>
      {!nimbraLocked && (
        <button
          type="button"
          class="engine-lock-button"
          aria-label="Lock Nimbra"
          title="Lock Nimbra"
          aria-expanded={bubble === "lock-question"}
          onClick={() => toggle("lock-question")}
        >
          <LockIcon />
        </button>
      )}
      {bubble === "locked-note" && nimbraLocked && (
        <EngineBubble title={lock.greyedTitle} body={lock.greyedBody} onClose={() => setBubble("none")}>
          <button
            type="button"
            onClick={() => {
              setBubble("none");
              onOpenPrivacy();
            }}
          >
            {lock.openPrivacy}
          </button>
        </EngineBubble>
      )}
      {bubble === "lock-question" && !nimbraLocked && (
        <EngineBubble title={lock.bubbleTitle} body={lock.bubbleBody} onClose={() => setBubble("none")}>
          <button type="button" onClick={() => setBubble("none")}>
            {lock.bubbleNotNow}
          </button>
          <button
            type="button"
            class="is-primary"
            onClick={() => {
              setBubble("none");
              store.lockNimbra();
            }}
          >
            {lock.control}
          </button>
        </EngineBubble>
      )}
    </>
  );
}
