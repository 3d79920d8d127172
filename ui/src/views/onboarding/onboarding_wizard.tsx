// The first-run setup that replaces the shell while onboarding is not completed: one card with a
// step indicator and the current step. Everything the wizard learns is handed to the shell at the
// end; the shell passes the launch-at-login callback only in the desktop runtime.
import { useRef, useState } from "preact/hooks";
import type { QuirenStatus, RunnableTiers } from "../../bridge/native_types";
import type { Hotkeys } from "../../hotkeys/shortcut_text";
import { cancelDownload, finishWizard, runSetup } from "../../onboarding/wizard_operations";
import { litDot } from "../../onboarding/wizard_state";
import { analyticsEmitter } from "../../analytics/analytics_instance";
import "../../styles/onboarding.css";
import { useDisplayTexts } from "../../app/use_display_texts";
import { ChooseStep } from "./choose_step";
import { HotkeyStep } from "./hotkey_step";
import { LoginStep } from "./login_step";
import { PickStep } from "./pick_step";
import { ReadySummary } from "./ready_summary";
import { ScanStep } from "./scan_step";
import { ShareStep } from "./share_step";
import { useTestCleanup, useWizard } from "./use_wizard";

export interface OnboardingWizardProps {
  onComplete(status: QuirenStatus | null, tiers: RunnableTiers | null): void;
  setUsageStats(enabled: boolean): Promise<void>;
  onChooseNimbra(): void;
  nimbraLocked: boolean;
  displayLocale: string;
  hotkeys: Hotkeys;
  onHotkeysChange(hotkeys: Hotkeys): void;
  microphoneName: string | null;
  onMicrophoneChange(name: string | null): void;
  // Only in the desktop runtime: stores the choice as pending.
  onLaunchAtLoginChoice?: (enabled: boolean) => void;
}

const fallbackShortcut = "Alt+Shift+D";

export function OnboardingWizard(p: OnboardingWizardProps) {
  const onLogin = p.onLaunchAtLoginChoice;
  const current = useRef(p);
  current.current = p;
  const links = { hotkeys: () => current.current.hotkeys, microphoneName: () => current.current.microphoneName };
  const { state, ctx, progress, test } = useWizard(onLogin !== undefined, links);
  const [finishing, setFinishing] = useState(false);
  useTestCleanup(test, state.step === "hotkey", p.hotkeys);
  const texts = useDisplayTexts(p.displayLocale).onboarding;
  const skip = () => ctx.dispatch({ type: "skip" });
  const next = () => ctx.dispatch({ type: "continue" });
  const phase = (value: "idle" | "rebinding") => ctx.dispatch({ type: "testPhase", phase: value });

  const finish = (share: boolean) => {
    setFinishing(true);
    void finishWizard(state, share, {
      setUsageStats: p.setUsageStats,
      emit: (event, fields) => analyticsEmitter().emit(event, fields),
      complete: p.onComplete,
    });
  };

  const step = () => {
    switch (state.step) {
      case "choose":
        return (
          <ChooseStep
            texts={texts}
            nimbraLocked={p.nimbraLocked}
            onLocal={() => ctx.dispatch({ type: "setUpLocal" })}
            onNimbra={p.onChooseNimbra}
            onSkip={skip}
          />
        );
      case "scan":
        return <ScanStep profile={state.profile} gpus={state.gpus} error={state.error} onContinue={next} onSkip={skip} />;
      case "pick":
        return state.profile ? (
          <PickStep
            state={state}
            profile={state.profile}
            progress={progress}
            onSetup={(id) => void runSetup(ctx, id)}
            onCancel={() => cancelDownload(ctx)}
            onSkip={skip}
          />
        ) : null;
      case "calibrate":
        return (
          <>
            <h2>Quick calibration</h2>
            <p class="muted">{state.workingLabel || "Running a five-second sample..."}</p>
          </>
        );
      case "done":
        return state.tiers ? (
          <>
            <h2>Ready</h2>
            <ReadySummary tiers={state.tiers} />
            <div class="wizard-actions">
              <button type="button" class="primary" onClick={next}>
                Continue →
              </button>
            </div>
          </>
        ) : null;
      case "hotkey":
        return (
          <HotkeyStep
            hotkeys={p.hotkeys}
            microphoneName={p.microphoneName}
            devices={state.inputDevices}
            phase={state.testPhase}
            transcript={state.testTranscript}
            onHotkeysChange={p.onHotkeysChange}
            onMicrophoneChange={p.onMicrophoneChange}
            onShortcutChosen={(dictation) => {
              p.onHotkeysChange({ ...p.hotkeys, dictation });
              phase("idle");
            }}
            onTest={() => void test.start()}
            onStop={() => test.stopRecording()}
            onDidNotWork={() => test.giveUp()}
            onTryDifferent={() => {
              if (p.hotkeys.dictation !== fallbackShortcut) p.onHotkeysChange({ ...p.hotkeys, dictation: fallbackShortcut });
              phase("rebinding");
            }}
            onContinue={next}
            onLater={next}
          />
        );
      case "login":
        return (
          <LoginStep
            texts={texts}
            macOS={state.profile?.platform === "macos"}
            onChoose={(enabled) => {
              onLogin?.(enabled);
              next();
            }}
          />
        );
      case "share":
        return <ShareStep finishing={finishing} onChoose={finish} />;
    }
  };

  const lit = litDot(state.step);
  return (
    <div class="wizard-shell">
      <section class="wizard-card" aria-label="Setup">
        <ol class="wizard-steps" aria-hidden="true">
          {[1, 2, 3, 4].map((n) => (
            <li key={n} class={n === lit ? "on" : undefined}>
              {n}
            </li>
          ))}
        </ol>
        {step()}
      </section>
    </div>
  );
}
