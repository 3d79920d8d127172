// The main page's side of the companion, as one hook: the current snapshot from settings and the
// dictation state, the reaction that keeps the overlay in step, the controller's explicit push, the
// mascot's show, the overlay's requests and the tray line. Runs only in the desktop runtime.
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { traySetStatus } from "../bridge/commands";
import { isDesktopRuntime, listenEvent, type Unsubscribe } from "../bridge/native_bridge";
import { windowHandle } from "../bridge/shell_api";
import { resolveSpeechLanguage } from "../cleanup/language_detection";
import type { AppSettings } from "../settings/settings_store";
import type { Texts } from "../texts/display_languages";
import { CompanionDelivery } from "./companion_delivery";
import { emitCompanionState, findCompanionWindow } from "./companion_shell";
import { connectDictationCompanion } from "./dictation_snapshot";
import { buildCompanionSnapshot, type CompanionEngine, type CompanionSnapshot, type PasteOutcome } from "./companion_snapshot";
import { companionRequestEvents, handleCompanionRequest, hiddenUntilNextDictationText } from "./companion_requests";
import { buildTrayStatus } from "./tray_status";
import { withLocalSetupState } from "./local_setup_state";
import type { LocalEngineLine } from "../app/workbench_lines";

// The dictation values a snapshot is made of; the controller's per-moment push carries the same.
export interface CompanionDictationValues {
  phase: string;
  liveText: string;
  statusMessage: string;
  pasteStatus: string;
  pasteOutcome: PasteOutcome | null;
  recordingStartedAt: number | null;
  activeEngine: CompanionEngine | null;
  blockedReason?: "local-setup" | null;
}

export const idleDictationValues: CompanionDictationValues = {
  phase: "idle",
  liveText: "",
  statusMessage: "",
  pasteStatus: "",
  pasteOutcome: null,
  recordingStartedAt: null,
  activeEngine: null,
};

export interface CompanionLinkOptions {
  settings: AppSettings;
  changeSettings(patch: Partial<AppSettings>): void;
  dictation: CompanionDictationValues;
  // What the engine status says; idle in Local mode without a runnable engine shows setup needed.
  localEngine: LocalEngineLine;
  // False while the setup wizard shows in the main window.
  setupDone: boolean;
  texts: Texts;
  status: string;
  setStatus(text: string): void;
  openSettings(): void;
  formatShortcut(shortcut: string): string;
}

export interface CompanionLink {
  pushCompanionState(values: CompanionDictationValues): Promise<void>;
  showCompanion(): Promise<void>;
  // The dictation start: the companion is switched on and shown again.
  enableCompanion(): void;
}

function snapshotOf(o: CompanionLinkOptions, values: CompanionDictationValues, enabled: boolean): CompanionSnapshot {
  const s = o.settings;
  const d = withLocalSetupState(values, s, o.localEngine);
  const custom = s.customCompanionAvatar;
  return buildCompanionSnapshot({
    enabled,
    displayMode: s.companionDisplayMode,
    avatar: s.companionAvatar,
    motion: s.companionMotion,
    customAvatarDataUrl: custom?.dataUrl,
    customAvatarName: custom?.name,
    phase: d.phase,
    hotkey: o.formatShortcut(s.hotkeys.dictation),
    liveText: d.liveText,
    statusMessage: d.statusMessage,
    pasteStatus: d.pasteStatus,
    pasteOutcome: d.pasteOutcome,
    manualPasteKeys: o.formatShortcut("CommandOrControl+V"),
    recordingStartedAt: d.recordingStartedAt,
    language: resolveSpeechLanguage(s.language, d.liveText),
    selectedMode: s.transcriptionMode,
    activeEngine: d.activeEngine,
    nimbraLocked: s.nimbraLocked,
    blockedReason: d.phase === "blocked" ? d.blockedReason : null,
    historyEnabled: s.historyRetention !== "off",
    copy: o.texts.companion,
  });
}

function showMain(): void {
  const main = windowHandle("main");
  main.show().catch(() => {});
  main.unminimize().catch(() => {});
  main.setFocus().catch(() => {});
}

export function useCompanionLink(o: CompanionLinkOptions): CompanionLink {
  const latest = useRef(o);
  latest.current = o;
  const delivery = useMemo(
    () =>
      new CompanionDelivery({
        isDesktop: isDesktopRuntime,
        findWindow: findCompanionWindow,
        emit: emitCompanionState,
        savedPosition: () => latest.current.settings.companionPosition,
      }),
    [],
  );
  const [hidden, setHidden] = useState(false);
  const desktop = isDesktopRuntime();
  const snapshot = useMemo(
    () => (desktop ? snapshotOf(o, o.dictation, o.settings.companionEnabled) : null),
    [desktop, o.settings, o.dictation, o.texts, o.localEngine.state, o.localEngine.message],
  );

  useEffect(() => {
    if (!snapshot) return;
    let live = true;
    delivery.sync(snapshot, hidden).then((failure) => {
      if (live && failure && !latest.current.status) latest.current.setStatus(failure);
    });
    return () => {
      live = false;
    };
  }, [delivery, JSON.stringify(snapshot), hidden, o.settings.companionPosition?.x, o.settings.companionPosition?.y]);

  useEffect(() => {
    if (o.setupDone) void delivery.placeAgain().catch(() => {});
  }, [delivery, o.setupDone]);

  const { transcriptionMode, nimbraLocked } = o.settings;
  useEffect(() => {
    const tray = buildTrayStatus(transcriptionMode, o.dictation.activeEngine, o.dictation.phase, nimbraLocked, o.texts.tray);
    void traySetStatus(tray.statusLine, tray.tooltip);
  }, [transcriptionMode, nimbraLocked, o.dictation.activeEngine, o.dictation.phase, o.texts]);

  useEffect(() => {
    if (!isDesktopRuntime()) return;
    const actions = {
      hideUntilNextDictation: () => {
        setHidden(true);
        latest.current.setStatus(hiddenUntilNextDictationText);
        windowHandle("companion").hide().catch(() => {});
      },
      openSettings: () => {
        latest.current.openSettings();
        showMain();
      },
      showMain,
      savePosition: (companionPosition: { x: number; y: number }) => latest.current.changeSettings({ companionPosition }),
      overlayReady: () => void delivery.overlayReady(),
    };
    const pending: Array<Promise<Unsubscribe>> = companionRequestEvents.map((name) =>
      listenEvent(name, (event) => handleCompanionRequest(name, event, actions)).catch(() => () => {}),
    );
    return () => pending.forEach((p) => p.then((stop) => stop()));
  }, []);

  const pushCompanionState = useCallback(
    (values: CompanionDictationValues) => delivery.push(snapshotOf(latest.current, values, true)),
    [delivery],
  );
  const showCompanion = useCallback(async () => {
    latest.current.changeSettings({ companionEnabled: true });
    setHidden(false);
    latest.current.setStatus("");
    const current = latest.current;
    const status = await delivery.show(snapshotOf(current, current.dictation, true));
    if (status) latest.current.setStatus(status);
  }, [delivery]);
  const enableCompanion = useCallback(() => {
    setHidden(false);
    if (!latest.current.settings.companionEnabled) latest.current.changeSettings({ companionEnabled: true });
  }, []);
  useEffect(() => {
    connectDictationCompanion({ push: pushCompanionState, enable: enableCompanion });
    return () => connectDictationCompanion(null);
  }, [pushCompanionState, enableCompanion]);
  return { pushCompanionState, showCompanion, enableCompanion };
}
