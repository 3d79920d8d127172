// Step 1: Local or Nimbra. The two paragraphs are translated; the rest of the wizard is English.
import type { Texts } from "../../texts/texts_en";

export interface ChooseStepProps {
  texts: Texts["onboarding"];
  nimbraLocked: boolean;
  onLocal(): void;
  onNimbra(): void;
  onSkip(): void;
}

export function ChooseStep({ texts, nimbraLocked, onLocal, onNimbra, onSkip }: ChooseStepProps) {
  return (
    <>
      <h2>Choose your engine</h2>
      <p>{texts.chooseLocal}</p>
      <p class="muted">{texts.chooseNimbra}</p>
      <div class="wizard-actions">
        <button type="button" class="primary" onClick={onLocal}>
          Set up Local
        </button>
        {!nimbraLocked && (
          <button type="button" onClick={onNimbra}>
            Set up Nimbra
          </button>
        )}
        <button type="button" class="ghost" onClick={onSkip}>
          Skip setup
        </button>
      </div>
    </>
  );
}
