// The one-time question before Nimbra uploads a recording. Rendered above the whole window while the
// consent gate waits; Escape and "Keep Local" decline, "Lock Nimbra instead" declines and locks.
import { useLayoutEffect, useRef } from "preact/hooks";
import type { TranscriptionModeStore } from "../mode/transcription_mode";
import { en, type Texts } from "../texts/texts_en";
import { modalFocusTrap } from "./modal_focus_trap";
import { useTranscriptionMode } from "./use_transcription_mode";
import { memoView } from "./memo_view";
import "../styles/mode_controls.css";

interface Props {
  store: TranscriptionModeStore;
  texts?: Texts["consent"];
}

export const NimbraConsentDialog = memoView(function NimbraConsentDialog({ store, texts = en.consent }: Props) {
  const { consentOpen } = useTranscriptionMode(store);
  if (!consentOpen) return null;
  return <ConsentDialogBody store={store} texts={texts} />;
});

function ConsentDialogBody({ store, texts }: Required<Props>) {
  const dialog = useRef<HTMLDivElement>(null);
  // Before paint, so no key press reaches the page between the dialog showing and the trap.
  useLayoutEffect(() => (dialog.current ? modalFocusTrap(dialog.current, () => store.answerConsent("declined")) : undefined), [store]);
  return (
    <div class="consent-backdrop">
      <div ref={dialog} class="consent-dialog" role="dialog" aria-modal="true" aria-labelledby="consent-title">
        <h2 id="consent-title">{texts.title}</h2>
        <p>{texts.body1}</p>
        <p>{texts.body2}</p>
        <p>{texts.body3}</p>
        <div class="consent-actions">
          <button type="button" onClick={() => store.answerConsent("declined")}>
            {texts.keepLocal}
          </button>
          <button type="button" class="is-primary" onClick={() => store.answerConsent("accepted")}>
            {texts.useNimbra}
          </button>
        </div>
        <p class="consent-footnote">
          <button type="button" class="consent-link" onClick={() => store.answerConsent("lock-instead")}>
            {texts.lockInstead}
          </button>
          {" · "}
          {texts.onceNote}
        </p>
      </div>
    </div>
  );
}
