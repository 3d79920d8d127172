// The main window's navigation column: the brand mark, one icon button per view (its label is the
// tooltip and the accessible name) and the mascot that brings the floating companion back.
import type { JSX } from "preact";
import { CompanionArt } from "../companion/companion_art";
import type { AppSettings } from "../settings/settings_store";
import type { Texts } from "../texts/display_languages";
import { memoView } from "./memo_view";
import { DictionaryIcon, HistoryIcon, MicrophoneIcon, SettingsIcon } from "./shell_icons";

export const shellViews = ["dictation", "history", "dictionary", "settings"] as const;
export type ShellView = (typeof shellViews)[number];

const icons: Record<ShellView, () => JSX.Element> = {
  dictation: MicrophoneIcon,
  history: HistoryIcon,
  dictionary: DictionaryIcon,
  settings: SettingsIcon,
};

interface Props {
  view: ShellView;
  labels: Texts["nav"];
  companion: Pick<AppSettings, "companionAvatar" | "customCompanionAvatar">;
  onSelect(view: ShellView): void;
  onShowCompanion(): void;
}

// The mascot's props stay while the view changes, so a view switch does not redraw the picture.
const Mascot = memoView(CompanionArt);

export function Sidebar({ view, labels, companion, onSelect, onShowCompanion }: Props) {
  return (
    <nav class="sidebar" aria-label="Primary">
      <span class="brand-mark" aria-hidden="true">
        P
      </span>
      <ul class="nav-list">
        {shellViews.map((id) => {
          const Icon = icons[id];
          return (
            <li key={id}>
              <button
                type="button"
                class={`nav-button${id === view ? " is-active" : ""}`}
                title={labels[id]}
                aria-label={labels[id]}
                aria-current={id === view ? "page" : undefined}
                onClick={() => onSelect(id)}
              >
                <Icon />
              </button>
            </li>
          );
        })}
      </ul>
      <button type="button" class="sidebar-mascot" title="Show floating companion now" aria-label="Show floating companion now" onClick={onShowCompanion}>
        <Mascot
          avatar={companion.companionAvatar}
          customAvatarDataUrl={companion.customCompanionAvatar?.dataUrl}
          customAvatarName={companion.customCompanionAvatar?.name}
          animate={false}
          shape="circle"
        />
      </button>
    </nav>
  );
}
