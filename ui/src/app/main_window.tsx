// The main window's root: owns the settings it shows, applies the theme and display language, and
// reports the engine's state in the status banner. The full views come with their own modules.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { quirenStatus } from "../bridge/commands";
import { errorText } from "../bridge/native_bridge";
import { readAppVersion } from "../bridge/shell_api";
import { loadSettings, saveRootSettings, type AppSettings } from "../settings/settings_store";
import { displayLanguageNames, displayLocales, textsFor, type DisplayLocale } from "../texts/display_languages";
import { DictionaryView } from "../views/dictionary_view";
import { HistoryView } from "../views/history_view";
import { useDictionaryActions } from "./use_dictionary_actions";
import { useHistory } from "./use_history";

type View = "dictation" | "history" | "dictionary" | "settings";
const views: View[] = ["dictation", "history", "dictionary", "settings"];

export function MainWindow() {
  const [settings, setSettings] = useState<AppSettings>(() => loadSettings());
  const [view, setView] = useState<View>("dictation");
  const [status, setStatus] = useState<string>("");
  const [version, setVersion] = useState<string>("");
  const texts = useMemo(() => textsFor(settings.displayLocale), [settings.displayLocale]);

  useEffect(() => {
    document.body.setAttribute("data-appearance", settings.appearanceMode);
  }, [settings.appearanceMode]);
  useEffect(() => () => document.body.removeAttribute("data-appearance"), []);
  useEffect(() => saveRootSettings(settings), [settings]);
  useEffect(() => {
    let live = true;
    quirenStatus()
      .then((s) => live && setStatus(s.ready ? texts.workbench.localReady : s.message))
      .catch((error) => live && setStatus(errorText(error, "Unable to read the engine status.")));
    readAppVersion().then((v) => live && setVersion(v));
    return () => {
      live = false;
    };
  }, [texts]);

  const change = (patch: Partial<AppSettings>) => setSettings((s) => ({ ...s, ...patch }));
  const lastText = useRef("");
  const history = useHistory({
    retention: () => settings.historyRetention,
    lastFinalizedText: () => lastText.current,
    setLastFinalizedText: (text) => (lastText.current = text),
    setStatus,
    setPasteStatus: () => {},
  });
  const dictionary = useDictionaryActions(setSettings);

  return (
    <div class="app-shell">
      <nav class="app-nav" aria-label="Parlune">
        {views.map((v) => (
          <button key={v} type="button" aria-current={v === view ? "page" : undefined} onClick={() => setView(v)}>
            {texts.nav[v]}
          </button>
        ))}
      </nav>
      <main class="app-workspace">
        <h1>{view === "dictation" ? (settings.transcriptionMode === "nimbra" ? texts.nimbraDictationTitle : texts.dictationTitle) : texts.views[view]}</h1>
        <p class="app-muted">{texts.promise}</p>
        {status && (
          <div class="status-banner" role="status">
            {status}
          </div>
        )}
        {view === "history" && (
          <HistoryView
            {...history.state}
            {...history.actions}
            offTexts={settings.historyRetention === "off" ? texts.historyRetention : null}
          />
        )}
        {view === "dictionary" && <DictionaryView terms={settings.dictionary} snippets={settings.snippets} {...dictionary} />}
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
        {version && <p class="app-muted">Parlune {version}</p>}
      </main>
    </div>
  );
}
