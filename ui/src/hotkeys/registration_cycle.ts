// The main window's registration of its two shortcuts: register, report, and try again on a fixed
// schedule and whenever the window gains focus. A new run (new shortcuts, onboarding finished, "Try
// again") cancels the previous one; its late results are ignored.
import type { ShortcutEvent } from "../bridge/shell_api";
import { errorText } from "../bridge/native_bridge";
import type { HotkeyBinding, HotkeyFailure, HotkeyRegistrar } from "./hotkey_registrar";
import { shortcutInSentence } from "./shortcut_format";

export const registrationRetryDelays = [2_000, 5_000, 15_000, 30_000, 60_000];

export interface RegistrationCycleOptions {
  desktop: boolean;
  onboardingCompleted: boolean;
  dictation: string;
  pasteLast: string;
  // How the status lines write a stored shortcut; as stored when not given.
  written?(shortcut: string): string;
  registrar: Pick<HotkeyRegistrar, "update">;
  handler(event: ShortcutEvent): void;
  setHotkeyStatus(text: string): void;
  setFailures(failures: HotkeyFailure[]): void;
  // The main status line is shared with other operations, so changes see its current text.
  setMainStatus(update: (current: string) => string): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
  onFocus(listener: () => void): () => void;
}

const staleHotkeyNotice = /hotkey/i;
const unavailableWords = /unavailable|could not|unable to reserve/i;

export function startRegistrationCycle(o: RegistrationCycleOptions): () => void {
  if (!o.desktop) {
    o.setHotkeyStatus("Web preview only");
    return () => {};
  }
  let cancelled = false;
  const idle = (status: string) => {
    o.setHotkeyStatus(status);
    o.setFailures([]);
    void o.registrar.update([], o.handler).catch(() => {});
  };
  if (!o.onboardingCompleted) {
    idle("Complete setup to enable hotkeys");
    return () => {};
  }
  const bindings: HotkeyBinding[] = [
    { role: "dictation" as const, shortcut: o.dictation },
    { role: "pasteLast" as const, shortcut: o.pasteLast },
  ].filter((b) => b.shortcut.trim() !== "");
  if (bindings.length === 0) {
    idle("No hotkeys configured");
    return () => {};
  }

  let retries = 0;
  let timer: unknown = null;
  const scheduleRetry = () => {
    if (cancelled || retries >= registrationRetryDelays.length) return;
    if (timer !== null) o.clearTimer(timer);
    const delay = registrationRetryDelays[retries++] ?? 0;
    timer = o.setTimer(() => {
      timer = null;
      void attempt();
    }, delay);
  };
  const attempt = async () => {
    try {
      const result = await o.registrar.update(bindings, o.handler);
      if (result.stale || cancelled) return;
      o.setFailures(result.failures);
      if (result.failures.length > 0) scheduleRetry();
      report(o, result.failures);
    } catch (error) {
      if (cancelled) return;
      const message = errorText(error, "Unable to register global hotkeys.");
      o.setHotkeyStatus("Hotkey registration failed");
      o.setMainStatus(() => message);
      o.setFailures(bindings.map((b) => ({ ...b, message })));
      scheduleRetry();
    }
  };

  o.setHotkeyStatus("Registering hotkeys...");
  const stopFocus = o.onFocus(() => void attempt());
  void attempt();
  return () => {
    cancelled = true;
    stopFocus();
    if (timer !== null) o.clearTimer(timer);
  };
}

function report(o: RegistrationCycleOptions, failures: HotkeyFailure[]): void {
  const written = o.written ?? ((shortcut: string) => shortcut);
  if (failures.some((f) => f.role === "dictation")) {
    o.setHotkeyStatus("Dictation hotkey unavailable");
  } else if (failures.some((f) => f.role === "pasteLast")) {
    o.setHotkeyStatus(`${written(o.dictation)} ready · Paste Last unavailable`);
    o.setMainStatus(() => `Paste Last hotkey ${written(o.pasteLast)} is unavailable. Dictation remains ready.`);
  } else {
    o.setHotkeyStatus(`${written(o.dictation)} ready`);
    o.setMainStatus((current) => (staleHotkeyNotice.test(current) && unavailableWords.test(current) ? "" : current));
  }
}

// The failure banner's sentence: the dictation shortcut's failure first, else the paste one's.
export function hotkeyFailureText(failures: HotkeyFailure[], platform?: string | null): string {
  const f = failures.find((x) => x.role === "dictation") ?? failures.find((x) => x.role === "pasteLast");
  if (!f) return "A global hotkey is unavailable.";
  const shortcut = shortcutInSentence(f.shortcut, platform);
  const sentence =
    f.role === "dictation"
      ? `Dictation hotkey ${shortcut} could not be reserved.`
      : `Paste Last hotkey ${shortcut} could not be reserved — dictation remains ready.`;
  return f.message ? `${sentence} ${f.message}` : sentence;
}
