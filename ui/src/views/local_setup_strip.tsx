// The summary of the on-device setup under the capture stage: speed, model, processing profile and
// where it runs.
import type { Texts } from "../texts/display_languages";

export interface LocalSetup {
  speed: string;
  model: string;
  profile: string;
  engine: string;
}

interface Props {
  texts: Texts["workbench"];
  setup: LocalSetup;
}

export function LocalSetupStrip({ texts, setup }: Props) {
  const item = (label: string, value: string, small?: string) => (
    <div class="local-setup-item">
      <span>{label}</span>
      <strong>{value}</strong>
      {small && <small>{small}</small>}
    </div>
  );
  return (
    <div class="local-setup-strip" role="group" aria-label={texts.localSetupTitle}>
      <p class="local-setup-title">{texts.localSetupTitle}</p>
      {item(texts.localSetupSpeed, setup.speed)}
      {item(texts.localSetupModel, setup.model)}
      {item(texts.localSetupProcessing, setup.profile)}
      {item(texts.localSetupRunsOn, texts.localSetupDevice, setup.engine)}
    </div>
  );
}
