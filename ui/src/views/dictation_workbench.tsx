// The dictation workbench: mode picker, the start/stop button, the editable live transcript and
// the counter line. It renders the controller's state and calls back; it decides nothing.
import type { ComponentChildren } from "preact";
import type { DictationState } from "../dictation/dictation_state";
import type { Texts } from "../texts/display_languages";
import "../styles/workbench.css";

interface Props {
  state: DictationState;
  texts: Texts;
  // The dictation shortcut as shown to the user, and how it is used.
  shortcut: string;
  holdMode: boolean;
  hotkeyStatus: string;
  wordCount: number;
  countsCharacters: boolean;
  recording: boolean;
  selectedMode: "local" | "nimbra";
  modePicker: ComponentChildren;
  onToggle(): void;
  onLiveTextChange(text: string): void;
}

export function DictationWorkbench(p: Props) {
  const { state, texts } = p;
  const counter = [`${p.wordCount} ${p.countsCharacters ? "characters" : "words"}`, p.hotkeyStatus];
  if (state.pasteStatus) counter.push(state.pasteStatus);
  return (
    <section class="dictation-workbench" aria-label="Local dictation workbench">
      <div class="suggestion-chips" aria-label="Quick tips">
        <span class="suggestion-chip">
          <kbd class="key">{p.shortcut}</kbd> {p.holdMode ? texts.workbench.holdAndSpeak : texts.workbench.startStopDictation}
        </span>
      </div>
      <div class={`capture-stage capture-stage--${p.selectedMode === "nimbra" ? "cloud" : "local"}${p.recording ? " is-recording" : ""}`}>
        <div class="capture-stage-top">{p.modePicker}</div>
        <div class="capture-stage-center">
          <button
            type="button"
            class="capture-orbit"
            aria-label={state.isDictating ? "Stop dictation" : "Start dictation"}
            data-phase={state.phase}
            onClick={p.onToggle}
          >
            <span aria-hidden="true">{state.isDictating ? "■" : "●"}</span>
          </button>
        </div>
        {state.liveText === "" && (
          <p class="capture-hint">
            Tap the mic, or press <kbd class="key">{p.shortcut}</kbd>.
          </p>
        )}
        <textarea
          class="live-transcript"
          aria-label="Live dictation text"
          placeholder="Your transcript will appear here."
          value={state.liveText}
          onInput={(e) => p.onLiveTextChange((e.currentTarget as HTMLTextAreaElement).value)}
        />
      </div>
      <footer class="workbench-footer">
        <p class="workbench-counter">{counter.join(" · ")}</p>
      </footer>
    </section>
  );
}
