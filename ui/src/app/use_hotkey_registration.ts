// The main window's shortcut registration: one registrar for the page's life, a new registration
// run whenever a shortcut, the setup state or the retry key changes. Events are judged against the
// hotkeys and controller flags of the moment they arrive.
import { useEffect, useMemo, useState } from "preact/hooks";
import { isDesktopRuntime } from "../bridge/native_bridge";
import { globalShortcuts } from "../bridge/shell_api";
import type { DictationController } from "../dictation/dictation_controller";
import { runHotkeyEvent } from "../hotkeys/hotkey_action";
import { HotkeyRegistrar, type HotkeyFailure, type ShortcutProbeResult } from "../hotkeys/hotkey_registrar";
import { startRegistrationCycle } from "../hotkeys/registration_cycle";
import { shortcutAsWritten } from "../hotkeys/shortcut_format";
import type { Hotkeys } from "../hotkeys/shortcut_text";

export interface HotkeyRegistrationState {
  hotkeyStatus: string;
  failures: HotkeyFailure[];
  retry(): void;
  probe(shortcut: string): Promise<ShortcutProbeResult>;
}

export function useHotkeyRegistration(
  hotkeys: Hotkeys,
  currentHotkeys: () => Hotkeys,
  setupDone: boolean,
  controller: DictationController,
  setMainStatus: (update: (current: string) => string) => void,
): HotkeyRegistrationState {
  const registrar = useMemo(() => new HotkeyRegistrar(globalShortcuts), []);
  const [hotkeyStatus, setHotkeyStatus] = useState("Not registered");
  const [failures, setFailures] = useState<HotkeyFailure[]>([]);
  const [retryKey, setRetryKey] = useState(0);

  useEffect(() => () => void registrar.dispose(), [registrar]);
  useEffect(
    () =>
      startRegistrationCycle({
        desktop: isDesktopRuntime(),
        onboardingCompleted: setupDone,
        dictation: hotkeys.dictation,
        pasteLast: hotkeys.pasteLast,
        written: (shortcut) => shortcutAsWritten(shortcut),
        registrar,
        handler: (event) => void runHotkeyEvent(event, currentHotkeys(), controller),
        setHotkeyStatus,
        setFailures,
        setMainStatus,
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
        onFocus: (listener) => {
          window.addEventListener("focus", listener);
          return () => window.removeEventListener("focus", listener);
        },
      }),
    [hotkeys.dictation, hotkeys.pasteLast, setupDone, retryKey, registrar, controller],
  );

  const probe = (shortcut: string) => (isDesktopRuntime() ? registrar.probe(shortcut) : Promise.resolve({ ok: true }));
  return { hotkeyStatus, failures, retry: () => setRetryKey((k) => k + 1), probe };
}
