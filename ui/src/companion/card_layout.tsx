// The compact status card: head row, a body by phase, the next-engine line, the transcript preview
// when done, and the hotkey footer with the Hide button.
import type { CompanionSnapshot } from "./companion_snapshot";
import { EngineBadge } from "./engine_badge";
import { LevelBars } from "./level_bars";
import { cardMessage, phaseWord } from "./overlay_layout";

export interface LayoutProps {
  snapshot: CompanionSnapshot;
  bands: number[];
  elapsed: string;
  onHide(): void;
}

function CardBody({ snapshot, bands, elapsed }: LayoutProps) {
  const { phase } = snapshot;
  if (phase === "recording") {
    return (
      <div class="companion-card-body companion-card-live">
        <LevelBars bands={bands} />
        <span class="companion-timer">{elapsed}</span>
        {snapshot.recordingLine && <span class="companion-engine-line">{snapshot.recordingLine}</span>}
      </div>
    );
  }
  if (phase === "blocked" || phase === "error") {
    const { message, action } = cardMessage(snapshot);
    return (
      <div class="companion-card-body">
        <p class="companion-message">{message}</p>
        <p class="companion-action">{action}</p>
      </div>
    );
  }
  return (
    <div class="companion-card-body">
      <p class="companion-detail">{snapshot.detail || snapshot.summary}</p>
    </div>
  );
}

export function CardLayout(props: LayoutProps) {
  const { snapshot, onHide } = props;
  const { phase } = snapshot;
  return (
    <div class="companion-card">
      <div class="companion-card-head">
        <span class={`companion-dot companion-dot--${phase}`} aria-hidden="true" />
        <span class="companion-title">{snapshot.title}</span>
        <EngineBadge badge={snapshot.engineBadge} />
        <span class="companion-phase-word">{phaseWord(phase)}</span>
      </div>
      <CardBody {...props} />
      {snapshot.nextRecordingLine && phase !== "complete" && <p class="companion-next">{snapshot.nextRecordingLine}</p>}
      {phase === "complete" && snapshot.transcriptPreview && <p class="companion-preview">{snapshot.transcriptPreview}</p>}
      <div class="companion-footer">
        <span class="companion-footer-label">{phase === "recording" ? "Stop" : "Hotkey"}</span>
        <kbd class="companion-keycap">{snapshot.hotkey}</kbd>
        <button type="button" class="companion-hide" data-gesture-free="true" onClick={onHide}>
          Hide
        </button>
      </div>
    </div>
  );
}
