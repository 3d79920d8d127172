// The main window's root: owns the settings it shows, the engine's state, the transcription mode, the
// dictation controller and the shortcut registration, and lays out the shell (sidebar, top bar,
// banners, the current view) or the first-run wizard, with the consent dialog above either. Its
// settings are written back as a whole on every change; keys that other modules write directly are
// copied from storage at that moment, so neither side overwrites the other.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { analyticsEmitter, storedAnalyticsSettings } from "../analytics/analytics_instance";
import { reportMicrophoneStates } from "../analytics/dictation_analytics";
import { setUsageStatsEnabled, startUsageStats } from "../analytics/usage_stats_switch";
import * as commands from "../bridge/commands";
import { isDesktopRuntime } from "../bridge/native_bridge";
import type { HardwareProfile, ModelCatalogEntry, PermissionStatuses, QuirenStatus, RunnableTiers } from "../bridge/native_types";
import { buildVersion, readAppVersion, windowHandle } from "../bridge/shell_api";
import { enableCompanionForDictation } from "../companion/dictation_snapshot";
import { useCompanionLink } from "../companion/use_companion_link";
import { DictationController } from "../dictation/dictation_controller";
import type { DictationState } from "../dictation/dictation_state";
import { runningPlatform } from "../bridge/running_platform";
import { formatShortcut, shortcutAsWritten } from "../hotkeys/shortcut_format";
import { normalizeHotkeys } from "../hotkeys/shortcut_text";
import { TranscriptionModeStore } from "../mode/transcription_mode";
import { localEngineState } from "../models/engine_readiness";
import { currentModelId, modelText, workbenchEngineLabel } from "../models/model_names";
import { speedText } from "../models/tiers";
import { loadSettings, saveRootSettings, saveSettings, type AppSettings } from "../settings/settings_store";
import { DictationWorkbench } from "../views/dictation_workbench";
import { HotkeyFailureBanner } from "../views/hotkey_failure_banner";
import { LaunchAtLoginPrompt } from "../views/launch_at_login_prompt";
import { NimbraConsentDialog } from "../views/nimbra_consent_dialog";
import { OnboardingWizard } from "../views/onboarding/onboarding_wizard";
import type { SettingsSection } from "../views/settings_view";
import { Sidebar, type ShellView } from "../views/sidebar";
import { StatusBanner } from "../views/status_banner";
import { TopBar } from "../views/top_bar";
import { UpdateBanner } from "../views/update_banner";
import { UpdateStatusButton } from "../views/update_status_button";
import { useTranscriptionMode } from "../views/use_transcription_mode";
import { dictationDeps } from "./dictation_wiring";
import { applyPendingLaunchAtLogin } from "./launch_at_login";
import { checkingEngineStatus, refreshNativeState } from "./native_state";
import { controlAnswer, shownStatus, statusAfterSuccess, statusAfterViewChange, type StatusAction } from "./status_message";
import { useDictionaryActions } from "./use_dictionary_actions";
import { useDisplayTexts } from "./use_display_texts";
import { useHistory, type HistoryLinks } from "./use_history";
import { useHotkeyRegistration } from "./use_hotkey_registration";
import { useModelState } from "./use_model_state";
import { useShellViews } from "./use_shell_views";
import { useUpdater } from "./use_updater";
import { counterLine, dictationTitle, localProfileName, speechLanguageChip, tierButtons } from "./workbench_lines";
import "../styles/shell.css";

// While the first run is not completed the wizard shows instead of the shell, and the shortcuts
// wait for it (its shortcut test registers its own).
export const setupWizardAvailable = true;

// A value that views render from and callbacks read later: the ref always holds the newest.
function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

// A callback that keeps its identity while calling the newest render's body, so the memoized parts
// of the shell are not drawn again only because the root made a new function.
function useStableCallback<A extends unknown[], R>(fn: (...args: A) => R): (...args: A) => R {
  const latest = useLatest(fn);
  return useMemo(() => (...args: A) => latest.current(...args), []);
}

// Keys the shell does not hold are written straight into the stored record by their owners.
function writeStored(patch: Partial<AppSettings>): void {
  saveSettings({ ...loadSettings(), ...patch });
}

function reportPermissions(statuses: PermissionStatuses): void {
  const states = { native: statuses.microphoneNative ?? statuses.microphone, webView: statuses.microphone, merged: statuses.microphone };
  reportMicrophoneStates(states, { emit: (event) => analyticsEmitter().emit(event), settings: storedAnalyticsSettings });
}

function runPendingLaunchAtLogin(): Promise<void> {
  return applyPendingLaunchAtLogin({
    desktop: isDesktopRuntime,
    pending: () => loadSettings().launchAtLoginPending,
    setLaunchAtLogin: commands.setLaunchAtLogin,
    clearPending: () => writeStored({ launchAtLoginPending: false }),
  });
}

// `initialSettings`: the stored record when the page start has read it already.
export function AppRoot({ initialSettings }: { initialSettings?: AppSettings }) {
  const [settings, setSettings] = useState<AppSettings>(() => initialSettings ?? loadSettings());
  const [view, setViewState] = useState<ShellView>("dictation");
  const [requestedSection, setRequestedSection] = useState<SettingsSection | null>(null);
  const [, setCurrentSection] = useState<SettingsSection | null>(null);
  // A new visit of Settings starts a fresh view on the requested section.
  const [settingsVisit, setSettingsVisit] = useState(0);
  const [engineStatus, setEngineStatus] = useState<QuirenStatus>(checkingEngineStatus);
  const [models, setModels] = useState<ModelCatalogEntry[]>([]);
  const [profile, setProfile] = useState<HardwareProfile | null>(null);
  const [permissions, setPermissions] = useState<Partial<PermissionStatuses>>({});
  const [version, setVersion] = useState<string>(buildVersion());
  const [launchPromptShown, setLaunchPromptShown] = useState(settings.launchAtLoginAskLater);
  const texts = useDisplayTexts(settings.displayLocale);
  const modeStore = useMemo(() => new TranscriptionModeStore(settings), []);
  const mode = useTranscriptionMode(modeStore);
  const shellSettings = useMemo(
    () => ({ ...settings, transcriptionMode: mode.transcriptionMode, nimbraLocked: mode.nimbraLocked }),
    [settings, mode.transcriptionMode, mode.nimbraLocked],
  );
  const setupDone = settings.onboardingCompleted || !setupWizardAvailable;
  const mounted = useRef(true);
  const change = (patch: Partial<AppSettings>) => setSettings((s) => ({ ...s, ...patch }));

  const shownView = useRef<ShellView>("dictation");
  // Leaving Settings also drops an old request, so a later plain visit opens the first section.
  // Leaving a view also takes away the answers to its controls.
  const setView = (next: ShellView) => {
    setViewState(next);
    shownView.current = next;
    controller.updateStatusLine((line) => statusAfterViewChange(line, next));
    if (next === "settings") return;
    setCurrentSection(null);
    setRequestedSection(null);
  };
  const openSettingsAt = (section: SettingsSection | null) => {
    setRequestedSection(section);
    setSettingsVisit((n) => n + 1);
    setView("settings");
  };

  const current = useLatest({ settings: shellSettings, engineStatus, models, profile, version, texts });
  const history = useRef<ReturnType<typeof useHistory> | null>(null);
  const controller = useMemo(
    () =>
      new DictationController(
        dictationDeps({
          settings: () => current.current.settings,
          engineStatus: () => current.current.engineStatus,
          models: () => current.current.models,
          hardwareProfile: () => current.current.profile,
          appVersion: () => current.current.version,
          texts: () => current.current.texts,
          saveSession: async (fields) => void (await history.current?.store.save(fields)),
          newestSessionText: () => history.current?.store.state.sessions[0]?.text ?? null,
          refreshEngineStatus: () => void commands.quirenStatus().then((s) => mounted.current && setEngineStatus(s), () => {}),
          enableCompanion: () => {
            enableCompanionForDictation();
            setSettings((s) => (s.companionEnabled ? s : { ...s, companionEnabled: true }));
          },
          openSettings: () => setView("settings"),
        }),
      ),
    [],
  );
  const dictationState = useDictationState(controller);
  // The status line as shown: a line of the text table in the display language of the moment.
  const statusShown = shownStatus(dictationState, texts);
  const dictation = useMemo(() => ({ ...dictationState, statusMessage: statusShown }), [dictationState, statusShown]);
  const setStatusMessage = (message: string) => controller.updateStatusMessage(() => message);
  // The answer to a control, shown in the view where it arrives.
  const answerWith = (action: StatusAction) => (message: string) =>
    controller.updateStatusLine(() => controlAnswer(message, action, shownView.current));
  const links: HistoryLinks = {
    retention: () => current.current.settings.historyRetention,
    lastFinalizedText: () => controller.lastFinalized,
    setLastFinalizedText: (text) => controller.setLastFinalizedText(text),
    setStatus: answerWith("history"),
    setPasteStatus: (line) => controller.setPasteStatus(line),
  };
  history.current = useHistory(links);
  const dictionary = useDictionaryActions(setSettings);
  const updater = useUpdater();
  const views = useShellViews();

  // A refresh that reads everything takes away an older answer about the engine.
  const refresh = async () => {
    const before = controller.state.statusOrigin;
    const allRead = await refreshNativeState(commands, {
      live: () => mounted.current,
      setStatus: setEngineStatus,
      setModels,
      setProfile,
      setPermissions,
      reportPermissions,
      setMessage: answerWith("engine"),
    });
    if (allRead) controller.updateStatusLine((line) => statusAfterSuccess(line, "engine", before));
  };

  const onboarding = {
    // The wizard hands over what it found; the shell replaces it at once.
    completeOnboarding: (status?: QuirenStatus | null, tiers?: RunnableTiers | null) => {
      if (status) setEngineStatus(status);
      if (tiers) modelState.actions.setTiers(tiers);
      change({ onboardingCompleted: true });
      setView("dictation");
      void refresh();
      void runPendingLaunchAtLogin();
    },
    // The wizard's Nimbra choice skips its own launch-at-login step, so the shell asks later.
    chooseNimbra: async () => {
      const result = await modeStore.switchTranscriptionMode("nimbra");
      if (!result.switched) return false;
      if (isDesktopRuntime()) {
        writeStored({ launchAtLoginAskLater: true });
        setLaunchPromptShown(true);
      }
      change({ onboardingCompleted: true });
      openSettingsAt(null);
      return true;
    },
    reopenWizard: () => change({ onboardingCompleted: false }),
    // The statistics switch stores the choice before anything is sent.
    setUsageStats: (enabled: boolean) => {
      change({ anonymousUsageStatsEnabled: enabled });
      return setUsageStatsEnabled(enabled, analyticsEmitter(), storedAnalyticsSettings);
    },
  };

  const modelState = useModelState({
    ...{ status: engineStatus, setStatus: setEngineStatus, models, setModels, profile, setProfile },
    selectedTier: settings.selectedTier,
    setSelectedTier: (selectedTier) => change({ selectedTier }),
    setStatusMessage: answerWith("engine"),
    reopenWizard: onboarding.reopenWizard,
    refreshNativeState: refresh,
  });

  useEffect(() => {
    document.body.setAttribute("data-appearance", settings.appearanceMode);
  }, [settings.appearanceMode]);
  useEffect(() => () => document.body.removeAttribute("data-appearance"), []);
  useEffect(() => {
    if (!isDesktopRuntime() || setupDone) return;
    const main = windowHandle("main");
    main.show().catch(() => {});
    main.setFocus().catch(() => {});
  }, [setupDone]);
  // The companion shows while the wizard runs: it reads the engine status too, so that it never calls
  // a local engine without a model ready.
  useEffect(() => {
    if (setupDone) return;
    commands.quirenStatus().then((s) => mounted.current && setEngineStatus(s), () => {});
  }, []);
  useEffect(() => {
    if (!setupDone || mode.transcriptionMode !== "local") return;
    void refresh();
    void modelState.actions.loadTiers();
  }, [setupDone, mode.transcriptionMode]);
  useEffect(() => {
    if (settings.onboardingCompleted) void runPendingLaunchAtLogin();
  }, []);
  useEffect(() => saveRootSettings(shellSettings), [shellSettings]);
  useEffect(() => modeStore.onSwitched(() => controller.modeSwitched()), [modeStore, controller]);
  // Only a real change of the mode lifts a blocked start; a lock or unlock that leaves it as it was does not.
  useEffect(() => controller.transcriptionModeChanged(), [mode.transcriptionMode]);
  // Sends the first open and whatever waits in the outbox, if the user shares usage statistics.
  useEffect(() => void startUsageStats(analyticsEmitter()), []);
  useEffect(() => {
    mounted.current = true;
    readAppVersion().then((v) => mounted.current && setVersion(v));
    return () => {
      mounted.current = false;
    };
  }, []);

  const hotkeys = useHotkeyRegistration(
    settings.hotkeys,
    () => current.current.settings.hotkeys,
    setupDone,
    controller,
    (update) => controller.updateStatusMessage(update),
  );

  const platform = runningPlatform();
  // One reading of the engine status for the workbench and the companion.
  const localEngine = {
    state: localEngineState(engineStatus, engineStatus !== checkingEngineStatus),
    message: engineStatus.message,
    setupTitle: texts.companion.blockedLocalSetup,
  };
  const companion = useCompanionLink({
    settings: shellSettings,
    changeSettings: change,
    dictation,
    localEngine,
    setupDone,
    texts,
    status: dictation.statusMessage,
    setStatus: setStatusMessage,
    openSettings: () => setView("settings"),
    formatShortcut: (shortcut) => formatShortcut(shortcut, platform),
  });

  const showWizard = !setupDone;
  const shortcut = (stored: string) => ({ shown: formatShortcut(stored, platform), stored: shortcutAsWritten(stored, platform) });
  // Only the dictation view shows these lines, so the other views do not compute them.
  const localLines = () => ({
    speed: speedText(modelState.tiers, settings.selectedTier, currentModelId(models, engineStatus)),
    model: modelText({ models, status: engineStatus, tiers: modelState.tiers, selectedTier: settings.selectedTier }),
    profile: localProfileName(settings.selectedTier, texts.workbench),
    engine: workbenchEngineLabel(engineStatus, profile, texts.workbench),
  });
  // The shell's parts that stay while the view changes get callbacks of one identity.
  const selectView = useStableCallback((next: ShellView) => (next === "settings" ? openSettingsAt(null) : setView(next)));
  const showCompanion = useStableCallback(() => void companion.showCompanion());
  const retryHotkeys = useStableCallback(() => hotkeys.retry());
  const fixHotkeys = useStableCallback(() => openSettingsAt("hotkeys"));
  const title =
    view === "dictation" ? dictationTitle(dictation.activeEngine, mode.transcriptionMode, mode.nimbraLocked, texts) : texts.views[view];
  const answerLaunchPrompt = (accepted: boolean) => {
    writeStored(accepted ? { launchAtLoginAskLater: false, launchAtLoginPending: true } : { launchAtLoginAskLater: false });
    setLaunchPromptShown(false);
    if (accepted) void runPendingLaunchAtLogin();
  };

  return (
    <>
      {showWizard ? (
        <OnboardingWizard
          onComplete={onboarding.completeOnboarding}
          setUsageStats={onboarding.setUsageStats}
          onChooseNimbra={() => void onboarding.chooseNimbra()}
          nimbraLocked={mode.nimbraLocked}
          displayLocale={settings.displayLocale}
          hotkeys={settings.hotkeys}
          onHotkeysChange={(hotkeys) => change({ hotkeys: normalizeHotkeys(hotkeys) })}
          microphoneName={settings.microphoneName}
          onMicrophoneChange={(microphoneName) => change({ microphoneName })}
          onLaunchAtLoginChoice={isDesktopRuntime() ? (enabled) => writeStored({ launchAtLoginPending: enabled }) : undefined}
        />
      ) : (
        <div class="app-shell" data-appearance={settings.appearanceMode}>
          <Sidebar
            view={view}
            labels={texts.nav}
            companion={settings}
            onSelect={selectView}
            onShowCompanion={showCompanion}
          />
          <main class={`workspace workspace--${view}`}>
            <TopBar
              title={title}
              promise={view === "dictation" ? texts.promise : undefined}
              languageChip={view === "dictation" ? speechLanguageChip(settings.language, texts) : undefined}
              actions={<UpdateStatusButton updater={updater} texts={texts.updates} />}
            />
            <StatusBanner message={statusShown} />
            <UpdateBanner updater={updater} texts={texts.updates} />
            {view === "dictation" && launchPromptShown && (
              <LaunchAtLoginPrompt texts={texts.onboarding} onAccept={() => answerLaunchPrompt(true)} onDecline={() => answerLaunchPrompt(false)} />
            )}
            <HotkeyFailureBanner failures={hotkeys.failures} copy={texts.banners} onRetry={retryHotkeys} onFix={fixHotkeys} />
            {view === "dictation" && (
              <DictationWorkbench
                texts={texts}
                dictation={dictation}
                modeStore={modeStore}
                mode={mode.transcriptionMode}
                nimbraLocked={mode.nimbraLocked}
                shortcuts={{ dictation: shortcut(settings.hotkeys.dictation), pasteLast: shortcut(settings.hotkeys.pasteLast) }}
                holdMode={settings.hotkeys.activationMode === "hold"}
                local={localLines()}
                engineReady={engineStatus.ready}
                engine={localEngine}
                tiers={tierButtons(modelState.tiers, settings.selectedTier, models, engineStatus)}
                tierChoiceBlocked={modelState.tierChoiceBlocked}
                counter={counterLine(dictation.liveText, settings.language, hotkeys.hotkeyStatus, dictation.pasteStatus)}
                companion={settings.companionEnabled ? settings : null}
                onToggle={() => void controller.toggleDictation()}
                onLiveTextChange={(text) => controller.setLiveText(text)}
                onResumeFromHistory={() => setView("history")}
                onOpenPrivacy={() => openSettingsAt("privacy")}
                onOpenEngineSettings={() => openSettingsAt("engine")}
                onSwitchTier={(tier) => void modelState.actions.switchTier(tier)}
                onHidePreview={() => change({ companionEnabled: false })}
              />
            )}
            {view === "history" && views && (
              <views.HistoryView
                {...history.current.state}
                {...history.current.actions}
                offTexts={settings.historyRetention === "off" ? texts.historyRetention : null}
              />
            )}
            {view === "dictionary" && views && <views.DictionaryView terms={settings.dictionary} snippets={settings.snippets} {...dictionary} />}
            {view === "settings" && views && (
              <views.SettingsView
                key={settingsVisit}
                texts={texts}
                requestedSection={requestedSection}
                onSectionChange={setCurrentSection}
                settings={shellSettings}
                change={change}
                probeShortcut={hotkeys.probe}
                modelState={modelState}
                permissions={permissions}
                refreshNativeState={refresh}
                version={version}
                updates={<views.UpdatesBlock updater={updater} texts={texts.updates} version={version} />}
                modeStore={modeStore}
                engineStatus={engineStatus}
                profile={profile}
                setStatusMessage={answerWith("permissions")}
              />
            )}
          </main>
        </div>
      )}
      <NimbraConsentDialog store={modeStore} texts={texts.consent} />
    </>
  );
}

function useDictationState(controller: DictationController): DictationState {
  const [state, setState] = useState(controller.state);
  useEffect(() => controller.subscribe(setState), [controller]);
  return state;
}
