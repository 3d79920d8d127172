// The main window's root: owns the settings it shows, the engine's state, the transcription mode,
// the dictation controller and the shortcut registration, and passes their state down to thin
// views. The full shell (sidebar views, wizard, companion) comes with its own modules.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { analyticsEmitter } from "../analytics/analytics_instance";
import { startUsageStats } from "../analytics/usage_stats_switch";
import { hardwareProfile, quirenModels, quirenStatus } from "../bridge/commands";
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus } from "../bridge/native_types";
import { readAppVersion, buildVersion } from "../bridge/shell_api";
import { resolveSpeechLanguage } from "../cleanup/language_detection";
import { isCjk } from "../cleanup/speech_languages";
import { countWords } from "../cleanup/word_count";
import { DictationController } from "../dictation/dictation_controller";
import type { DictationState } from "../dictation/dictation_state";
import { formatShortcut } from "../hotkeys/shortcut_format";
import { enableCompanionForDictation } from "../companion/dictation_snapshot";
import { useCompanionLink } from "../companion/use_companion_link";
import { normalizeHotkeys } from "../hotkeys/shortcut_text";
import { TranscriptionModeStore } from "../mode/transcription_mode";
import { loadSettings, saveRootSettings, type AppSettings } from "../settings/settings_store";
import { displayLanguageNames, displayLocales, textsFor, type DisplayLocale } from "../texts/display_languages";
import { DictationWorkbench } from "../views/dictation_workbench";
import { DictionaryView } from "../views/dictionary_view";
import { HistoryView } from "../views/history_view";
import { HotkeyFailureBanner } from "../views/hotkey_failure_banner";
import { HotkeySettingsCard } from "../views/hotkey_settings_card";
import { NimbraConsentDialog } from "../views/nimbra_consent_dialog";
import { StatusBanner } from "../views/status_banner";
import { TranscriptionModePicker } from "../views/transcription_mode_picker";
import { useTranscriptionMode } from "../views/use_transcription_mode";
import { dictationDeps } from "./dictation_wiring";
import { useDictionaryActions } from "./use_dictionary_actions";
import { useHistory, type HistoryLinks } from "./use_history";
import { useHotkeyRegistration } from "./use_hotkey_registration";
import { useModelState } from "./use_model_state";
import { ModelManager } from "../views/model_manager";

type View = "dictation" | "history" | "dictionary" | "settings";
const views: View[] = ["dictation", "history", "dictionary", "settings"];

// Until the first-run wizard exists, nothing can complete the setup, so the shortcuts register
// without waiting for it.
const setupWizardAvailable = false;

export const checkingEngineStatus: QuirenStatus = {
  ready: false,
  binaryPath: null,
  modelPath: null,
  modelId: "",
  modelName: "",
  backend: "cpu",
  backendLabel: "",
  accelerationStatus: "",
  gpuDetected: false,
  gpuBackendAvailable: false,
  message: "Checking local engine...",
  setupHint: "Download or import a local model to start local dictation.",
};

// A value that views render from and callbacks read later: the ref always holds the newest.
function useLatest<T>(value: T) {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}

export function MainWindow() {
  const [settings, setSettings] = useState<AppSettings>(() => loadSettings());
  const [view, setView] = useState<View>("dictation");
  const [engineStatus, setEngineStatus] = useState<QuirenStatus>(checkingEngineStatus);
  const [models, setModels] = useState<ModelCatalogEntry[]>([]);
  const [profile, setProfile] = useState<HardwareProfile | null>(null);
  const [version, setVersion] = useState<string>(buildVersion());
  const texts = useMemo(() => textsFor(settings.displayLocale), [settings.displayLocale]);
  const modeStore = useMemo(() => new TranscriptionModeStore(settings), []);
  const mode = useTranscriptionMode(modeStore);

  const current = useLatest({ settings, engineStatus, models, profile, version, texts, mode });
  const mounted = useRef(true);
  const history = useRef<ReturnType<typeof useHistory> | null>(null);
  const controller = useMemo(
    () =>
      new DictationController(
        dictationDeps({
          settings: () => ({ ...current.current.settings, ...pickMode(current.current.mode) }),
          engineStatus: () => current.current.engineStatus,
          models: () => current.current.models,
          hardwareProfile: () => current.current.profile,
          appVersion: () => current.current.version,
          texts: () => current.current.texts,
          saveSession: async (fields) => void (await history.current?.store.save(fields)),
          newestSessionText: () => history.current?.store.state.sessions[0]?.text ?? null,
          refreshEngineStatus: () => void quirenStatus().then((s) => mounted.current && setEngineStatus(s), () => {}),
          enableCompanion: () => {
            enableCompanionForDictation();
            setSettings((s) => (s.companionEnabled ? s : { ...s, companionEnabled: true }));
          },
          openSettings: () => setView("settings"),
        }),
      ),
    [],
  );
  const dictation = useDictationState(controller);
  const links: HistoryLinks = {
    retention: () => current.current.settings.historyRetention,
    lastFinalizedText: () => controller.lastFinalized,
    setLastFinalizedText: (text) => controller.setLastFinalizedText(text),
    setStatus: (message) => controller.updateStatusMessage(() => message),
    setPasteStatus: (line) => controller.setPasteStatus(line),
  };
  history.current = useHistory(links);
  const dictionary = useDictionaryActions(setSettings);

  useEffect(() => {
    document.body.setAttribute("data-appearance", settings.appearanceMode);
  }, [settings.appearanceMode]);
  useEffect(() => () => document.body.removeAttribute("data-appearance"), []);
  useEffect(() => saveRootSettings({ ...settings, ...pickMode(mode) }), [settings, mode.transcriptionMode]);
  useEffect(() => modeStore.onSwitched(() => controller.modeSwitched()), [modeStore, controller]);
  useEffect(() => controller.transcriptionModeChanged(), [mode.transcriptionMode, mode.nimbraLocked]);
  // Sends the first open and whatever waits in the outbox, if the user shares usage statistics.
  useEffect(() => void startUsageStats(analyticsEmitter()), []);
  useEffect(() => {
    mounted.current = true;
    loadNativeState({ mounted, setEngineStatus, setModels, setProfile, setVersion });
    return () => {
      mounted.current = false;
    };
  }, []);

  const hotkeys = useHotkeyRegistration(
    settings.hotkeys,
    () => current.current.settings.hotkeys,
    settings.onboardingCompleted || !setupWizardAvailable,
    controller,
    (update) => controller.updateStatusMessage(update),
  );

  const change = (patch: Partial<AppSettings>) => setSettings((s) => ({ ...s, ...patch }));
  const modelState = useModelState({
    ...{ status: engineStatus, setStatus: setEngineStatus, models, setModels, profile, setProfile },
    selectedTier: settings.selectedTier,
    setSelectedTier: (selectedTier) => change({ selectedTier }),
    setStatusMessage: (message) => controller.updateStatusMessage(() => message),
    reopenWizard: () => change({ onboardingCompleted: false }),
  });
  const platform = profile?.platform ?? null;
  const companionSettings = useMemo(() => ({ ...settings, ...pickMode(mode) }), [settings, mode]);
  useCompanionLink({
    settings: companionSettings,
    changeSettings: change,
    dictation,
    texts,
    status: dictation.statusMessage,
    setStatus: (message) => controller.updateStatusMessage(() => message),
    openSettings: () => setView("settings"),
    formatShortcut: (shortcut) => formatShortcut(shortcut, platform),
  });
  const language = resolveSpeechLanguage(settings.language, dictation.liveText);
  const title =
    (dictation.activeEngine ?? modeStore.engineForStart()) === "nimbra" ? texts.nimbraDictationTitle : texts.dictationTitle;

  return (
    <>
      <div class="app-shell">
        <nav class="app-nav" aria-label="Parlune">
          {views.map((v) => (
            <button key={v} type="button" aria-current={v === view ? "page" : undefined} onClick={() => setView(v)}>
              {texts.nav[v]}
            </button>
          ))}
        </nav>
        <main class="app-workspace">
          <h1>{view === "dictation" ? title : texts.views[view]}</h1>
          <p class="app-muted">{texts.promise}</p>
          <StatusBanner message={dictation.statusMessage} />
          <HotkeyFailureBanner failures={hotkeys.failures} copy={texts.banners} onRetry={hotkeys.retry} onFix={() => setView("settings")} />
          {view === "dictation" && (
            <DictationWorkbench
              state={dictation}
              texts={texts}
              shortcut={formatShortcut(settings.hotkeys.dictation, platform)}
              holdMode={settings.hotkeys.activationMode === "hold"}
              hotkeyStatus={hotkeys.hotkeyStatus}
              wordCount={countWords(dictation.liveText, language)}
              countsCharacters={isCjk(language)}
              recording={dictation.phase === "recording"}
              selectedMode={mode.transcriptionMode}
              modePicker={<TranscriptionModePicker store={modeStore} texts={texts} onOpenPrivacy={() => setView("settings")} />}
              onToggle={() => void controller.toggleDictation()}
              onLiveTextChange={(text) => controller.setLiveText(text)}
            />
          )}
          {view === "history" && (
            <HistoryView
              {...history.current.state}
              {...history.current.actions}
              offTexts={settings.historyRetention === "off" ? texts.historyRetention : null}
            />
          )}
          {view === "settings" && mode.transcriptionMode === "local" && <ModelManager {...modelState} />}
          {view === "dictionary" && <DictionaryView terms={settings.dictionary} snippets={settings.snippets} {...dictionary} />}
          <HotkeySettingsCard
            hotkeys={settings.hotkeys}
            onChange={(h) => change({ hotkeys: normalizeHotkeys(h) })}
            probeShortcut={hotkeys.probe}
          />
          <section class="app-card" aria-label={texts.appearanceSettings.title}>
            <h2>{texts.appearanceSettings.title}</h2>
            <div class="theme-choice">
              <button
                type="button"
                aria-pressed={settings.appearanceMode === "glass-light"}
                title={texts.appearanceSettings.liquidGlassDescription}
                onClick={() => change({ appearanceMode: "glass-light" })}
              >
                {texts.appearanceSettings.liquidGlass}
              </button>
              <button
                type="button"
                aria-pressed={settings.appearanceMode === "dark"}
                title={texts.appearanceSettings.midnightDescription}
                onClick={() => change({ appearanceMode: "dark" })}
              >
                {texts.appearanceSettings.midnight}
              </button>
            </div>
          </section>
          <section class="app-card" aria-label={texts.displayLanguage}>
            <h2>{texts.settingsDisplayTitle}</h2>
            <p class="app-muted">{texts.displayLanguageDescription}</p>
            <select
              class="display-language"
              value={settings.displayLocale}
              onChange={(e) => change({ displayLocale: (e.currentTarget as HTMLSelectElement).value as DisplayLocale })}
            >
              {displayLocales.map((code) => (
                <option key={code} value={code}>
                  {displayLanguageNames[code]}
                </option>
              ))}
            </select>
          </section>
          <p class="app-muted">Parlune {version}</p>
        </main>
      </div>
      <NimbraConsentDialog store={modeStore} texts={texts.consent} />
    </>
  );
}

function pickMode(mode: { transcriptionMode: AppSettings["transcriptionMode"]; nimbraLocked: boolean }) {
  return { transcriptionMode: mode.transcriptionMode, nimbraLocked: mode.nimbraLocked };
}

function useDictationState(controller: DictationController): DictationState {
  const [state, setState] = useState(controller.state);
  useEffect(() => controller.subscribe(setState), [controller]);
  return state;
}

interface NativeStateSinks {
  mounted: { current: boolean };
  setEngineStatus(status: QuirenStatus): void;
  setModels(models: ModelCatalogEntry[]): void;
  setProfile(profile: HardwareProfile): void;
  setVersion(version: string): void;
}

// What the page reads once at start; a failure keeps the value it had. The history loads itself.
function loadNativeState(sinks: NativeStateSinks): void {
  const live = <T,>(apply: (value: T) => void) => (value: T) => sinks.mounted.current && apply(value);
  quirenStatus().then(live(sinks.setEngineStatus), () => {});
  quirenModels().then(live(sinks.setModels), () => {});
  hardwareProfile().then(live(sinks.setProfile), () => {});
  readAppVersion().then(live(sinks.setVersion));
}
