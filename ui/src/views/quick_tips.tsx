// The workbench's quick tips: the two shortcuts and a way back into the history.
import type { Texts } from "../texts/display_languages";

interface Props {
  texts: Texts["workbench"];
  // Shortcuts as shown to the user, and as written where the stored text would show (the tooltip).
  dictation: { shown: string; stored: string };
  pasteLast: { shown: string; stored: string };
  holdMode: boolean;
  onResumeFromHistory(): void;
}

export function QuickTips({ texts, dictation, pasteLast, holdMode, onResumeFromHistory }: Props) {
  return (
    <div class="suggestion-chips" role="group" aria-label="Quick tips">
      <span class="suggestion-chip">
        <kbd class="key" title={dictation.stored}>
          {dictation.shown}
        </kbd>{" "}
        {holdMode ? texts.holdAndSpeak : texts.startStopDictation}
      </span>
      <span class="suggestion-chip">
        <kbd class="key" title={pasteLast.stored}>
          {pasteLast.shown}
        </kbd>{" "}
        {texts.pasteLastTranscript}
      </span>
      <button type="button" class="suggestion-chip suggestion-chip-button" onClick={onResumeFromHistory}>
        {texts.resumeFromHistory}
      </button>
    </div>
  );
}
