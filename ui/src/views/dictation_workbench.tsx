// The dictation workbench: quick tips, the capture stage (mode picker, start/stop button, callout,
// live transcript, local setup and tier picker), the footer and the companion preview. It renders
// what the root computed and calls back; the dictation itself is the controller's.
import { modeCallout, type LocalEngineLine, type TierButton } from "../app/workbench_lines";
import type { DictationState } from "../dictation/dictation_state";
import type { TranscriptionModeStore } from "../mode/transcription_mode";
import type { TierId } from "../models/tiers";
import type { AppSettings } from "../settings/settings_store";
import type { Texts } from "../texts/display_languages";
import { CompanionPreview } from "./companion_preview";
import { LocalSetupStrip, type LocalSetup } from "./local_setup_strip";
import { QuickTips } from "./quick_tips";
import { TierSlot } from "./tier_slot";
import { TranscriptionModePicker } from "./transcription_mode_picker";
import { WorkbenchFooter } from "./workbench_footer";
import "../styles/workbench.css";

export interface ShortcutText {
  shown: string;
  stored: string;
}

interface Props {
  texts: Texts;
  dictation: DictationState;
  modeStore: TranscriptionModeStore;
  mode: "local" | "nimbra";
  nimbraLocked: boolean;
  shortcuts: { dictation: ShortcutText; pasteLast: ShortcutText };
  holdMode: boolean;
  local: LocalSetup;
  engineReady: boolean;
  engine: LocalEngineLine;
  tiers: TierButton[] | null;
  // Why the tiers cannot be changed now (a model operation runs); empty when they can.
  tierChoiceBlocked: string;
  counter: string;
  // The companion's look while it is on; null hides the preview.
  companion: Pick<AppSettings, "companionAvatar" | "customCompanionAvatar" | "companionMotion"> | null;
  onToggle(): void;
  onLiveTextChange(text: string): void;
  onResumeFromHistory(): void;
  onOpenPrivacy(): void;
  onOpenEngineSettings(): void;
  onSwitchTier(tier: TierId): void;
  onHidePreview(): void;
}

export function DictationWorkbench(p: Props) {
  const { texts, dictation } = p;
  const recording = dictation.phase === "recording";
  const local = p.mode === "local";
  const callout = modeCallout(dictation.activeEngine, recording, p.mode, texts.workbench, p.engine);
  return (
    <section class="dictation-workbench" aria-label="Local dictation workbench">
      <div class="signal-deck">
        <QuickTips
          texts={texts.workbench}
          dictation={p.shortcuts.dictation}
          pasteLast={p.shortcuts.pasteLast}
          holdMode={p.holdMode}
          onResumeFromHistory={p.onResumeFromHistory}
        />
      </div>
      <div class={`capture-stage capture-stage--${local ? "local" : "cloud"}${recording ? " is-recording" : ""}`}>
        <div class="capture-stage-top">
          <TranscriptionModePicker store={p.modeStore} texts={texts} onOpenPrivacy={p.onOpenPrivacy} />
        </div>
        <div class="capture-stage-center">
          <button
            type="button"
            class="capture-orbit"
            aria-label={recording ? "Stop dictation" : "Start dictation"}
            data-phase={dictation.phase}
            onClick={p.onToggle}
          >
            <span aria-hidden="true">{recording ? "■" : "●"}</span>
          </button>
          <div class="mode-callout" role="status" aria-live="polite">
            <strong>{callout.bold}</strong>
            <span class="mode-promise">{callout.detail}</span>
            {callout.setupNeeded && (
              <button type="button" class="mode-setup-button" onClick={p.onOpenEngineSettings}>
                Open Engine settings
              </button>
            )}
          </div>
          <div class="capture-hint-slot">
            {dictation.liveText === "" && (
              <p class="capture-hint">
                {texts.workbench.tapMic} <kbd class="key">{p.shortcuts.dictation.shown}</kbd>.
              </p>
            )}
          </div>
          <textarea
            class="live-transcript"
            aria-label="Live dictation text"
            placeholder={texts.workbench.transcriptPlaceholder}
            value={dictation.liveText}
            onInput={(e) => p.onLiveTextChange((e.currentTarget as HTMLTextAreaElement).value)}
          />
        </div>
        <div class="capture-stage-bottom">
          {local && <LocalSetupStrip texts={texts.workbench} setup={p.local} />}
          <TierSlot buttons={local ? p.tiers : null} blockedReason={p.tierChoiceBlocked} onSwitch={p.onSwitchTier} />
        </div>
      </div>
      <WorkbenchFooter
        texts={texts}
        mode={p.mode}
        nimbraLocked={p.nimbraLocked}
        engineReady={p.engineReady}
        speed={p.local.speed}
        model={p.local.model}
        engine={p.local.engine}
        counter={p.counter}
      />
      {p.companion && (
        <CompanionPreview
          companion={p.companion}
          phase={dictation.phase}
          recording={recording}
          shortcut={p.shortcuts.dictation.shown}
          onHide={p.onHidePreview}
        />
      )}
    </section>
  );
}
