// The engine label with its icon: a cloud with an arrow for Nimbra, a shield with a check otherwise,
// plus a small lock while Nimbra is locked.
import type { EngineBadge as Badge } from "./companion_snapshot";

export function EngineBadge({ badge, decorative = false }: { badge: Badge; decorative?: boolean }) {
  return (
    <span
      class={`companion-engine companion-engine--${badge.tone}`}
      title={badge.aria}
      aria-label={decorative ? undefined : badge.aria}
      aria-hidden={decorative ? "true" : undefined}
    >
      <svg viewBox="0 0 16 16" width="12" height="12" aria-hidden="true">
        {badge.tone === "nimbra" ? (
          <path d="M4.5 12.5h7a3 3 0 0 0 .4-6 4 4 0 0 0-7.7 1A2.5 2.5 0 0 0 4.5 12.5zM8 6.5v4M6.3 8.2 8 6.5l1.7 1.7" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" />
        ) : (
          <path d="M8 1.8 3 3.8v4c0 3 2.2 5.2 5 6.4 2.8-1.2 5-3.4 5-6.4v-4zM5.8 8l1.6 1.6L10.4 6.4" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round" />
        )}
        {badge.tone === "local-locked" && <path d="M11 10.5h4v4h-4zM11.8 10.5V9.4a1.2 1.2 0 0 1 2.4 0v1.1" fill="currentColor" stroke="currentColor" stroke-width="0.8" />}
      </svg>
      <span>{badge.label}</span>
    </span>
  );
}
