// Start at login: the switch follows the status the native side reads from the system, which is
// read again whenever the window regains focus (the user may come back from the system settings).
import { useEffect, useRef, useState } from "preact/hooks";
import { launchAtLoginStatus, openLaunchAtLoginSettings, setLaunchAtLogin } from "../../bridge/commands";
import {
  changeLaunchAtLogin,
  launchAtLoginDescription,
  launchAtLoginNote,
  launchAtLoginSwitch,
  readLaunchAtLoginStatus,
  type LaunchAtLoginStatus,
} from "../../settings/launch_at_login_view";
import type { Texts } from "../../texts/texts_en";
import { ToggleRow } from "./toggle_row";

interface Props {
  platform: string | null;
  copy: Texts["launchAtLogin"];
  // An explicit choice replaces the wizard's pending one.
  clearPending(): void;
}

export function LaunchAtLoginPanel({ platform, copy, clearPending }: Props) {
  const [status, setStatus] = useState<LaunchAtLoginStatus | null>(null);
  const [changing, setChanging] = useState(false);
  const [error, setError] = useState("");
  const live = useRef(true);
  const show = (next: LaunchAtLoginStatus | null) => live.current && next && setStatus(next);
  const read = () => launchAtLoginStatus().then((answer) => show(readLaunchAtLoginStatus(answer)), () => {});

  useEffect(() => {
    live.current = true;
    void read();
    const onFocus = () => void read();
    window.addEventListener("focus", onFocus);
    return () => {
      live.current = false;
      window.removeEventListener("focus", onFocus);
    };
  }, []);

  const change = async (enabled: boolean) => {
    setChanging(true);
    setError("");
    const outcome = await changeLaunchAtLogin(enabled, { clearPending, set: setLaunchAtLogin, readStatus: launchAtLoginStatus });
    if (!live.current) return;
    show(outcome.status);
    if (outcome.failed) setError(copy.changeFailed);
    setChanging(false);
  };

  const toggle = launchAtLoginSwitch(status, changing);
  const note = launchAtLoginNote(status, platform, copy);
  return (
    <div class="launch-at-login-panel">
      <ToggleRow
        label={copy.label}
        description={launchAtLoginDescription(platform, copy)}
        checked={toggle.on}
        disabled={toggle.disabled}
        onChange={(enabled) => void change(enabled)}
      />
      {note && (
        <p class="launch-at-login-note">
          {note.text}{" "}
          {note.button && (
            <button type="button" onClick={() => void openLaunchAtLoginSettings().catch(() => {})}>
              {note.button}
            </button>
          )}
        </p>
      )}
      {error && (
        <p class="settings-inline-error" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}
