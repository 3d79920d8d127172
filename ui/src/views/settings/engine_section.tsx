// Settings › Engine: the default mode, the microphone, the speech language, the local model setup
// (Local mode only) and the text cleanup switches.
import type { ModelStateHandle } from "../../app/use_model_state";
import { speechLanguages } from "../../bridge/native_types";
import type { TranscriptionModeStore } from "../../mode/transcription_mode";
import type { AppSettings } from "../../settings/settings_store";
import { speechLanguageNames, type Texts } from "../../texts/display_languages";
import { useId } from "preact/hooks";
import { ModelManager } from "../model_manager";
import { CloudIcon, DeviceIcon, LockIcon } from "../mode_icons";
import { moveInRadioGroup, radioTabIndex } from "../radio_group_keys";
import { useTranscriptionMode } from "../use_transcription_mode";
import { MicrophonePanel } from "./microphone_panel";
import { ToggleRow } from "./toggle_row";
import { Disclosure } from "../disclosure";

interface Props {
  settings: AppSettings;
  texts: Texts;
  desktop: boolean;
  modeStore: TranscriptionModeStore;
  modelState: ModelStateHandle;
  engineLabel: string;
  engineMessage: string;
  onChange(patch: Partial<AppSettings>): void;
  onOpenPrivacy(): void;
}

export function EngineSection(p: Props) {
  const { transcriptionMode } = useTranscriptionMode(p.modeStore);
  return (
    <>
      <EngineModeGroup store={p.modeStore} texts={p.texts} onOpenPrivacy={p.onOpenPrivacy} />
      {p.desktop && (
        <MicrophonePanel
          chosen={p.settings.microphoneName}
          copy={p.texts.microphone}
          onChoose={(microphoneName) => p.onChange({ microphoneName })}
        />
      )}
      <SpeechLanguage settings={p.settings} texts={p.texts} onChange={p.onChange} />
      {transcriptionMode === "local" && (
        <div class="local-engine-settings">
          <div class="mode-section-heading">
            <div>
              <strong>{p.texts.settingsText.localModelSetupTitle}</strong>
              <p class="advanced-description">{p.texts.settingsText.localModelSetupBody}</p>
            </div>
            <span class="mode-status-badge" title={p.engineMessage}>
              {p.engineLabel}
            </span>
            <span class="mode-status-badge mode-status-badge--private">{p.texts.settingsText.privateBadge}</span>
          </div>
          <ModelManager {...p.modelState} />
        </div>
      )}
      <TextCleanup settings={p.settings} texts={p.texts} onChange={p.onChange} />
    </>
  );
}

function EngineModeGroup({ store, texts, onOpenPrivacy }: { store: TranscriptionModeStore; texts: Texts; onOpenPrivacy(): void }) {
  const { transcriptionMode, nimbraLocked } = useTranscriptionMode(store);
  const nimbraSelected = transcriptionMode === "nimbra" && !nimbraLocked;
  const chooseNimbra = () => (nimbraLocked ? onOpenPrivacy() : void store.switchTranscriptionMode("nimbra"));
  const id = useId();
  return (
    <div class="engine-mode-settings" role="radiogroup" aria-label="Default transcription mode" onKeyDown={moveInRadioGroup}>
      <button
        type="button"
        role="radio"
        aria-checked={!nimbraSelected}
        aria-labelledby={`${id}-local`}
        aria-describedby={`${id}-local-line`}
        tabIndex={radioTabIndex(!nimbraSelected, 0, true)}
        class={!nimbraSelected ? "is-selected" : undefined}
        onClick={() => void store.switchTranscriptionMode("local")}
      >
        <DeviceIcon />
        <strong id={`${id}-local`}>Local</strong>
        <span id={`${id}-local-line`}>{texts.settingsText.engineLocalBody}</span>
      </button>
      <button
        type="button"
        role="radio"
        aria-checked={nimbraSelected}
        aria-labelledby={`${id}-nimbra`}
        aria-describedby={`${id}-nimbra-line`}
        tabIndex={radioTabIndex(nimbraSelected, 1, true)}
        data-focus-only={nimbraLocked ? "" : undefined}
        class={[nimbraSelected ? "is-selected" : "", nimbraLocked ? "is-locked" : ""].join(" ").trim() || undefined}
        onClick={chooseNimbra}
      >
        {nimbraLocked ? <LockIcon /> : <CloudIcon />}
        <strong id={`${id}-nimbra`}>Nimbra</strong>
        <span id={`${id}-nimbra-line`}>{nimbraLocked ? texts.settingsText.engineNimbraLocked : texts.settingsText.engineNimbraBody}</span>
      </button>
    </div>
  );
}

function SpeechLanguage({ settings, texts, onChange }: Pick<Props, "settings" | "texts" | "onChange">) {
  return (
    <div class="display-language-panel">
      <strong>{texts.settingsSpeechTitle}</strong>
      <p class="advanced-description">{texts.settingsSpeechDescription}</p>
      {settings.language !== "auto" && <p class="advanced-description">{texts.settingsSpeechFixedNote}</p>}
      <select
        aria-label={texts.settingsSpeechTitle}
        value={settings.language}
        onChange={(e) => onChange({ language: (e.currentTarget as HTMLSelectElement).value as AppSettings["language"] })}
      >
        <option value="auto">{texts.settingsSpeechAuto}</option>
        {speechLanguages.map((code) => (
          <option key={code} value={code}>
            {speechLanguageNames[code]}
          </option>
        ))}
      </select>
    </div>
  );
}

function TextCleanup({ settings, texts, onChange }: Pick<Props, "settings" | "texts" | "onChange">) {
  const t = texts.settingsText;
  const flags = settings.localProcessing;
  const set = (patch: Partial<AppSettings["localProcessing"]>) => onChange({ localProcessing: { ...flags, ...patch } });
  return (
    <Disclosure class="text-cleanup-settings advanced" summary={t.textCleanupTitle}>
      <p class="advanced-description">{t.textCleanupBody}</p>
      <div class="toggle-list">
        <ToggleRow label={t.autoPolish} checked={flags.autoPolish} onChange={(autoPolish) => set({ autoPolish })} />
        <ToggleRow label={t.spokenPunctuation} checked={flags.spokenPunctuation} onChange={(spokenPunctuation) => set({ spokenPunctuation })} />
        <ToggleRow label={t.removeFillers} checked={flags.fillerWords} onChange={(fillerWords) => set({ fillerWords })} />
        <ToggleRow
          label={t.smartCapitalization}
          checked={flags.smartCapitalization}
          onChange={(smartCapitalization) => set({ smartCapitalization })}
        />
      </div>
    </Disclosure>
  );
}
