// Shown while a global shortcut could not be reserved: which one, why, and two ways out.
import type { HotkeyFailure } from "../hotkeys/hotkey_registrar";
import { hotkeyFailureText } from "../hotkeys/registration_cycle";
import type { Texts } from "../texts/display_languages";
import { memoView } from "./memo_view";

interface Props {
  failures: HotkeyFailure[];
  copy: Texts["banners"];
  onFix(): void;
  onRetry?: () => void;
}

export const HotkeyFailureBanner = memoView(function HotkeyFailureBanner({ failures, copy, onFix, onRetry }: Props) {
  if (failures.length === 0) return null;
  return (
    <div class="status-banner hotkey-failure-banner" role="alert">
      <span>{hotkeyFailureText(failures)}</span>
      <span class="banner-actions">
        {onRetry && (
          <button type="button" onClick={onRetry}>
            {copy.hotkeyRetry}
          </button>
        )}
        <button type="button" onClick={onFix}>
          {copy.hotkeySetShortcut}
        </button>
      </span>
    </div>
  );
});
