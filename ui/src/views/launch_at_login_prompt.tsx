// The banner that asks, after a setup that skipped the question, whether Parlune starts at login.
import type { Texts } from "../texts/display_languages";

interface Props {
  texts: Texts["onboarding"];
  onAccept(): void;
  onDecline(): void;
}

export function LaunchAtLoginPrompt({ texts, onAccept, onDecline }: Props) {
  return (
    <div class="status-banner launch-at-login-prompt" role="region" aria-label={texts.launchAtLoginTitle}>
      <p>
        <strong>{texts.launchAtLoginTitle}</strong>
      </p>
      <p>{texts.launchAtLoginBody}</p>
      <div class="launch-at-login-prompt-actions">
        <button type="button" class="is-primary" onClick={onAccept}>
          {texts.launchAtLoginAccept}
        </button>
        <button type="button" onClick={onDecline}>
          {texts.launchAtLoginDecline}
        </button>
      </div>
    </div>
  );
}
