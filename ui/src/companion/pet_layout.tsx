// The pet: the animated character in its ring and, outside idle, a speech bubble with the status,
// timer, engine lines and the hotkey footer. The idle pet is the avatar alone.
import type { Ref } from "preact";
import { CompanionArt } from "./companion_art";
import type { LayoutProps } from "./card_layout";
import { EngineBadge } from "./engine_badge";
import { LevelBars } from "./level_bars";
import { petLabel } from "./overlay_layout";

export interface PetLayoutProps extends LayoutProps {
  avatarRef: Ref<HTMLDivElement>;
  bubbleRef: Ref<HTMLDivElement>;
}

function BubbleLine({ snapshot }: { snapshot: LayoutProps["snapshot"] }) {
  const { phase } = snapshot;
  if (phase === "complete") {
    return (
      <span class="companion-pill companion-pill--done">
        <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
          <path d="M3.5 8.5l3 3 6-7" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" />
        </svg>
        {snapshot.detail}
      </span>
    );
  }
  if (phase === "recording" && (snapshot.recordingLine || snapshot.nextRecordingLine)) return null;
  return <p class="companion-detail">{snapshot.detail || snapshot.summary}</p>;
}

export function PetLayout({ snapshot, bands, elapsed, onHide, avatarRef, bubbleRef }: PetLayoutProps) {
  const { phase } = snapshot;
  const recording = phase === "recording";
  return (
    <div class="companion-pet">
      <div class="companion-avatar-circle" ref={avatarRef} role="img" aria-label={petLabel(snapshot)}>
        <div class="companion-ring" aria-hidden="true" />
        <CompanionArt
          avatar={snapshot.avatar}
          customAvatarDataUrl={snapshot.customAvatarDataUrl}
          customAvatarName={snapshot.customAvatarName}
          phase={phase}
          motion={snapshot.motion}
          shape="circle"
        />
        <span class="companion-avatar-badge">
          <EngineBadge badge={snapshot.engineBadge} decorative />
        </span>
      </div>
      <div class="companion-bubble" ref={bubbleRef} aria-hidden={phase === "idle" ? "true" : undefined}>
        <button type="button" class="companion-bubble-close" title="Hide companion" aria-label="Hide companion" data-gesture-free="true" onClick={onHide}>
          <svg viewBox="0 0 16 16" width="10" height="10" aria-hidden="true">
            <path d="M4 4l8 8M12 4l-8 8" stroke="currentColor" stroke-width="1.6" stroke-linecap="round" />
          </svg>
        </button>
        <span class={`companion-pill companion-pill--${phase}`}>
          {snapshot.title}
          {recording && <LevelBars bands={bands} />}
        </span>
        {recording && <span class="companion-timer">{elapsed}</span>}
        {snapshot.recordingLine && <p class="companion-engine-line">{snapshot.recordingLine}</p>}
        {snapshot.nextRecordingLine && <p class="companion-next">{snapshot.nextRecordingLine}</p>}
        <BubbleLine snapshot={snapshot} />
        <div class="companion-footer">
          <span class="companion-footer-label">{recording ? "Stop" : "Start"}:</span>
          <kbd class="companion-keycap">{snapshot.hotkey}</kbd>
          <button type="button" class="companion-hide" data-gesture-free="true" onClick={onHide}>
            Hide
          </button>
        </div>
      </div>
    </div>
  );
}
