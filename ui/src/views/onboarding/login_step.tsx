// Step 7 (desktop only): launch at login. Only stored as pending; the shell applies it at the end.
import type { Texts } from "../../texts/texts_en";

export interface LoginStepProps {
  texts: Texts["onboarding"];
  macOS: boolean;
  onChoose(enabled: boolean): void;
}

export function LoginStep({ texts, macOS, onChoose }: LoginStepProps) {
  return (
    <>
      <h2>{texts.launchAtLoginTitle}</h2>
      <p>{texts.launchAtLoginBody}</p>
      {macOS && <p class="muted">{texts.launchAtLoginMacNote}</p>}
      <div class="wizard-actions">
        <button type="button" class="primary" onClick={() => onChoose(true)}>
          {texts.launchAtLoginAccept}
        </button>
        <button type="button" class="ghost" onClick={() => onChoose(false)}>
          {texts.launchAtLoginDecline}
        </button>
      </div>
    </>
  );
}
