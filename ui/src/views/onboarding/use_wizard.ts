// Wires the wizard's state, its native work and the shortcut test to the page: the real commands,
// the recorder, on-device transcription, global shortcuts, timers and usage events.
import { useEffect, useMemo, useReducer, useRef } from "preact/hooks";
import { analyticsEmitter } from "../../analytics/analytics_instance";
import { noteRecordingStop } from "../../analytics/permission_events";
import * as commands from "../../bridge/commands";
import { startRecorder } from "../../bridge/recorder";
import { globalShortcuts } from "../../bridge/shell_api";
import type { Hotkeys } from "../../hotkeys/shortcut_text";
import { useModelDownloadProgress } from "../../models/use_model_download_progress";
import { HotkeyTest } from "../../onboarding/hotkey_test";
import { loadModelList, scanHardware, type WizardContext } from "../../onboarding/wizard_operations";
import { initialWizardState, reduceWizard, type WizardAction, type WizardState } from "../../onboarding/wizard_state";
import { transcribeLocal } from "../../transcription/transcribe_local";

export interface WizardLinks {
  hotkeys(): Hotkeys;
  microphoneName(): string | null;
}

export function useWizard(hasLogin: boolean, links: WizardLinks) {
  const [state, dispatch] = useReducer((s: WizardState, a: WizardAction) => reduceWizard(s, a, hasLogin), initialWizardState);
  const latest = useRef(state);
  latest.current = state;
  const mounted = useRef(true);
  const progress = useModelDownloadProgress(state.progressModelId ?? "");
  const latestProgress = useRef(progress);
  latestProgress.current = progress;

  const ctx = useMemo<WizardContext>(
    () => ({
      commands,
      state: () => latest.current,
      // The reducer's result is needed by the next step of a running operation at once.
      dispatch: (action) => {
        latest.current = reduceWizard(latest.current, action, hasLogin);
        dispatch(action);
      },
      live: () => mounted.current,
      usage: (event, fields) => analyticsEmitter().emit(event, fields),
      downloadPhase: () => latestProgress.current.phase,
    }),
    [],
  );

  const test = useMemo(
    () =>
      new HotkeyTest({
        shortcuts: globalShortcuts,
        hotkeys: links.hotkeys,
        startRecorder: () => startRecorder("microphone", undefined, { deviceName: links.microphoneName() }),
        transcribe: (recording) =>
          transcribeLocal(recording, {
            modelId: latest.current.downloadedModelId ?? undefined,
            language: "auto",
            dictionary: [],
            snippets: [],
            mode: "message",
            profile: "fast",
          }),
        noteRecordingStop,
        setPhase: (phase) => ctx.dispatch({ type: "testPhase", phase }),
        setText: (text) => ctx.dispatch({ type: "testTranscript", text }),
        live: () => mounted.current,
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
      }),
    [],
  );

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      void test.end();
    };
  }, []);

  useEffect(() => {
    if (state.step === "scan" && !state.profile && !state.error) void scanHardware(ctx);
  }, [state.step, state.profile, state.error]);

  useEffect(() => {
    if (state.step === "pick" && state.models.length === 0 && !state.modelNote) void loadModelList(ctx);
  }, [state.step]);

  useEffect(() => {
    if (state.step !== "hotkey") return;
    commands
      .listInputDevices()
      .then((devices) => mounted.current && devices && ctx.dispatch({ type: "inputDevices", devices }))
      .catch(() => {});
  }, [state.step]);

  return { state, ctx, progress, test };
}

// Ends a running shortcut test when the step is left or the shortcut or its mode changes.
export function useTestCleanup(test: HotkeyTest, onHotkeyStep: boolean, hotkeys: Hotkeys): void {
  useEffect(() => {
    if (!onHotkeyStep) return;
    return () => void test.end();
  }, [onHotkeyStep, hotkeys.dictation, hotkeys.activationMode]);
}
