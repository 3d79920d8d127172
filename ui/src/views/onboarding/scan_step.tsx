// Step 2: what the hardware probe found.
import type { GpuInfo, HardwareProfile } from "../../bridge/native_types";
import { scanLines } from "../../onboarding/wizard_texts";

export interface ScanStepProps {
  profile: HardwareProfile | null;
  gpus: GpuInfo[];
  error: string;
  onContinue(): void;
  onSkip(): void;
}

export function ScanStep({ profile, gpus, error, onContinue, onSkip }: ScanStepProps) {
  return (
    <>
      <h2>Looking at your computer</h2>
      {!profile && !error && <p class="muted">Detecting...</p>}
      {profile && (
        <ul class="hw-list">
          {scanLines(profile, gpus).map((line) => (
            <li key={line}>{line}</li>
          ))}
        </ul>
      )}
      {error && (
        <p class="error" role="alert">
          {error}
        </p>
      )}
      <div class="wizard-actions">
        <button type="button" class="primary" disabled={!profile} onClick={onContinue}>
          Continue →
        </button>
        <button type="button" class="ghost" onClick={onSkip}>
          Skip setup
        </button>
      </div>
    </>
  );
}
