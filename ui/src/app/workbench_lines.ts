// The shell's lines that depend on the dictation and the settings: the title, the mode callout, the
// speech-language chip, the local profile name and the counter line. A running dictation keeps
// describing the engine it started with; the selected mode only matters for the next one.
import { resolveSpeechLanguage, type SpeechLanguageSetting } from "../cleanup/language_detection";
import { isCjk } from "../cleanup/speech_languages";
import { countWords } from "../cleanup/word_count";
import type { ModelCatalogEntry, QuirenStatus, RunnableTiers } from "../bridge/native_types";
import type { LocalEngineState } from "../models/engine_readiness";
import { currentModelId, tierModelLabel } from "../models/model_names";
import { tierIds, tierLabels, type TierId } from "../models/tiers";
import { speechLanguageNames } from "../texts/display_languages";
import { en, type Texts } from "../texts/texts_en";

export type Engine = "local" | "nimbra";

export function dictationTitle(activeEngine: Engine | null, selectedMode: Engine, nimbraLocked: boolean, texts: Pick<Texts, "dictationTitle" | "nimbraDictationTitle">): string {
  const engine = activeEngine ?? (selectedMode === "nimbra" && !nimbraLocked ? "nimbra" : "local");
  return engine === "nimbra" ? texts.nimbraDictationTitle : texts.dictationTitle;
}

export interface ModeCallout {
  bold: string;
  detail: string;
  // The on-device engine cannot run yet: the workbench leads to the model manager.
  setupNeeded: boolean;
}

// What the engine status says about the on-device engine, for the idle callout of Local mode.
export interface LocalEngineLine {
  state: LocalEngineState;
  // The engine status's message.
  message: string;
  // "Local setup needed" in the display language.
  setupTitle: string;
}

const readyEngine: LocalEngineLine = { state: "ready", message: "", setupTitle: "" };

type CalloutTexts = Pick<
  Texts["workbench"],
  | "localReady" | "cloudReady" | "localDetail" | "cloudDetail" | "sessionRecordingLocal" | "sessionProcessingLocal"
  | "sessionRecordingNimbra" | "sessionProcessingNimbra" | "nextRecordingLocal" | "nextRecordingNimbra"
>;

// `activeEngine` is null between dictations; `recording` is true while the microphone runs. Between
// dictations in Local mode the callout says "ready" only when the engine status does.
export function modeCallout(
  activeEngine: Engine | null,
  recording: boolean,
  selectedMode: Engine,
  texts: CalloutTexts = en.workbench,
  engine: LocalEngineLine = readyEngine,
): ModeCallout {
  const detailOf = (engine: Engine) => (engine === "local" ? texts.localDetail : texts.cloudDetail);
  if (activeEngine === null) {
    if (selectedMode === "nimbra") return { bold: texts.cloudReady, detail: texts.cloudDetail, setupNeeded: false };
    if (engine.state === "checking") return { bold: engine.message, detail: texts.localDetail, setupNeeded: false };
    if (engine.state === "setup-needed") return { bold: engine.setupTitle, detail: engine.message, setupNeeded: true };
    return { bold: texts.localReady, detail: texts.localDetail, setupNeeded: false };
  }
  const bold =
    activeEngine === "local"
      ? recording
        ? texts.sessionRecordingLocal
        : texts.sessionProcessingLocal
      : recording
        ? texts.sessionRecordingNimbra
        : texts.sessionProcessingNimbra;
  if (selectedMode === activeEngine) return { bold, detail: detailOf(activeEngine), setupNeeded: false };
  return { bold, detail: selectedMode === "local" ? texts.nextRecordingLocal : texts.nextRecordingNimbra, setupNeeded: false };
}

export interface LanguageChip {
  text: string;
  title: string;
}

export function speechLanguageChip(language: SpeechLanguageSetting, texts: Pick<Texts, "autoLanguage" | "autoLanguageTitle" | "speechLanguageTitle">): LanguageChip {
  if (language === "auto") return { text: texts.autoLanguage, title: texts.autoLanguageTitle };
  const name = speechLanguageNames[language] ?? language;
  return { text: name, title: texts.speechLanguageTitle(name) };
}

export function localProfileName(tier: TierId, texts: Pick<Texts["workbench"], "localProfileFast" | "localProfileBalanced" | "localProfileQuality"> = en.workbench): string {
  if (tier === "fast") return texts.localProfileFast;
  return tier === "slow" ? texts.localProfileQuality : texts.localProfileBalanced;
}

// "12 characters · Ready · Pasted": Chinese, Japanese and Korean count characters, not words.
export function counterLine(liveText: string, languageSetting: SpeechLanguageSetting, hotkeyStatus: string, pasteStatus: string): string {
  const language = resolveSpeechLanguage(languageSetting, liveText);
  const unit = isCjk(language) ? "characters" : "words";
  const parts = [`${countWords(liveText, language)} ${unit}`, hotkeyStatus];
  if (pasteStatus) parts.push(pasteStatus);
  return parts.join(" · ");
}

export interface TierButton {
  tier: TierId;
  name: string;
  model: string;
  // The selected tier, and the engine really runs its model.
  checked: boolean;
}

// The workbench's tier picker: only tiers that fit their time budget, fastest first.
export function tierButtons(tiers: RunnableTiers, selectedTier: TierId, models: ModelCatalogEntry[], status: QuirenStatus): TierButton[] {
  const current = currentModelId(models, status);
  return tierIds
    .filter((tier) => tiers[tier].withinBudget)
    .map((tier) => ({
      tier,
      name: tierLabels[tier],
      model: tierModelLabel(tier, tiers[tier], models, status),
      checked: tier === selectedTier && tiers[tier].modelId === current,
    }));
}
