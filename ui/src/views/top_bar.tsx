// The workspace's top bar: the view's heading (in the dictation view with its promise line and the
// speech-language chip) and the actions every view shows at the right.
import type { ComponentChildren } from "preact";
import type { LanguageChip } from "../app/workbench_lines";

interface Props {
  title: string;
  // The dictation view's promise line and language chip; absent in the other views.
  promise?: string;
  languageChip?: LanguageChip;
  actions?: ComponentChildren;
}

export function TopBar({ title, promise, languageChip, actions }: Props) {
  return (
    <header class="topbar">
      <div class="heading-block">
        <div class="title-row">
          <h1>{title}</h1>
        </div>
        {promise && <p class="promise">{promise}</p>}
      </div>
      <div class="topbar-actions">
        {languageChip && (
          <div class="toolbar" role="toolbar" aria-label="Dictation defaults">
            <span class="auto-language-chip" title={languageChip.title}>
              {languageChip.text}
            </span>
          </div>
        )}
        {actions}
      </div>
    </header>
  );
}
