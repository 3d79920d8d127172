// Step 3: the recommended model, its download with progress and cancel, and what a failure or a
// cancel leaves (the error with its folded details, a smaller model, the paused note).
import type { HardwareProfile } from "../../bridge/native_types";
import type { DownloadProgress } from "../../models/download_progress";
import type { WizardState } from "../../onboarding/wizard_state";
import { primaryLabel, recommendation } from "../../onboarding/wizard_texts";
import { DownloadProgressPanel } from "../download_progress_panel";
import { Disclosure } from "../disclosure";

export interface PickStepProps {
  state: WizardState;
  profile: HardwareProfile;
  progress: DownloadProgress;
  onSetup(modelId?: string): void;
  onCancel(): void;
  onSkip(): void;
}

export function PickStep({ state, profile, progress, onSetup, onCancel, onSkip }: PickStepProps) {
  const r = recommendation(profile, state.models);
  const smaller = state.smallerModel;
  return (
    <>
      <h2>Recommended for your hardware</h2>
      <p>
        Recommended: <strong>{r.label}</strong>
        {r.size}
        {r.reason}
      </p>
      {state.modelNote && <p class="muted">{state.modelNote}</p>}
      {state.pausedModelId && !state.error && <p class="muted">Download paused — you can resume anytime.</p>}
      {state.error && (
        <p class="error" role="alert">
          {state.error}
        </p>
      )}
      {state.errorDetail && (
        <Disclosure class="download-error-details" summary="Technical details">
          <p>{state.errorDetail}</p>
        </Disclosure>
      )}
      {smaller && (
        <div class="download-downgrade-card">
          <p>
            Network trouble? Try the smaller {smaller.label} ({smaller.sizeLabel}) instead.
          </p>
          <button type="button" disabled={state.working} onClick={() => onSetup(smaller.id)}>
            Download {smaller.label}
          </button>
        </div>
      )}
      {state.working && state.progressModelId && (
        <DownloadProgressPanel progress={progress} cancelling={state.cancelling} onCancel={onCancel} />
      )}
      <div class="wizard-actions">
        <button type="button" class="primary" disabled={state.working} onClick={() => onSetup()}>
          {primaryLabel(state)}
        </button>
        <button type="button" class="ghost" disabled={state.working} onClick={onSkip}>
          Skip setup
        </button>
      </div>
    </>
  );
}
