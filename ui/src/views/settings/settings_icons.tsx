// The small line icons of the settings view; decorative, hidden from assistive technology.
import type { SettingsSection } from "../../settings/settings_sections";

const paths: Record<SettingsSection | "shield" | "tick" | "warning" | "mic" | "keyboard" | "paste", string> = {
  engine: "M4 12h3l2-6 4 12 2-6h5",
  appearance: "M12 3a9 9 0 1 0 0 18a9 9 0 0 0 0-18zM12 3v18",
  hotkeys: "M3 7h18v10H3zM7 11h.01M11 11h.01M15 11h.01M8 14h8",
  companion: "M12 4a5 5 0 1 0 0 10a5 5 0 0 0 0-10zM5 20c1.5-3 4-4 7-4s5.5 1 7 4",
  privacy: "M12 3l7 3v6c0 4-3 7-7 9c-4-2-7-5-7-9V6z",
  shield: "M12 3l7 3v6c0 4-3 7-7 9c-4-2-7-5-7-9V6zM9 12l2 2l4-4",
  tick: "M5 12l5 5L20 7",
  warning: "M12 3l9 17H3zM12 10v4M12 17h.01",
  mic: "M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3zM5 11a7 7 0 0 0 14 0M12 18v3",
  keyboard: "M3 7h18v10H3zM7 11h.01M11 11h.01M15 11h.01M8 14h8",
  paste: "M9 4h6v3H9zM7 5H5v16h14V5h-2",
};

export function SettingsIcon({ name }: { name: keyof typeof paths }) {
  return (
    <svg class="settings-icon" viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false">
      <path d={paths[name]} fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round" />
    </svg>
  );
}
