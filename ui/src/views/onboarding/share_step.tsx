// Step 8: the usage-statistics choice; either answer finishes the wizard.
export interface ShareStepProps {
  finishing: boolean;
  onChoose(share: boolean): void;
}

export function ShareStep({ finishing, onChoose }: ShareStepProps) {
  return (
    <>
      <h2>One last thing</h2>
      <p>
        Help improve Parlune? Share usage statistics: how the app is used, with a device ID that does not name you. Never your
        audio or text.
      </p>
      <div class="wizard-actions">
        <button type="button" class="primary" disabled={finishing} onClick={() => onChoose(true)}>
          Share
        </button>
        <button type="button" class="ghost" disabled={finishing} onClick={() => onChoose(false)}>
          Don't share
        </button>
      </div>
    </>
  );
}
