// The start-at-login row: which status words the native side may answer, how the switch looks for
// each, the note under it, and the change itself. An explicit choice here replaces a pending one
// from the first-run wizard, even when the change then fails.
import type { Texts } from "../texts/texts_en";

export const launchAtLoginStatuses = [
  "enabled",
  "disabled",
  "requiresApproval",
  "disabledByWindows",
  "needsApplicationsFolder",
  "unsupported",
] as const;
export type LaunchAtLoginStatus = (typeof launchAtLoginStatuses)[number];

type Copy = Texts["launchAtLogin"];

export function readLaunchAtLoginStatus(answer: unknown): LaunchAtLoginStatus | null {
  return typeof answer === "string" && (launchAtLoginStatuses as readonly string[]).includes(answer)
    ? (answer as LaunchAtLoginStatus)
    : null;
}

// The switch for a status; null is a status not known yet.
export function launchAtLoginSwitch(status: LaunchAtLoginStatus | null, changing: boolean): { on: boolean; disabled: boolean } {
  const on = status === "enabled" || status === "requiresApproval";
  const usable = status === "enabled" || status === "disabled";
  return { on, disabled: changing || !usable };
}

export interface LaunchAtLoginNote {
  text: string;
  // The button that opens the system's list of programs started at login, when there is one.
  button: string | null;
}

export function launchAtLoginNote(status: LaunchAtLoginStatus | null, platform: string | null, copy: Copy): LaunchAtLoginNote | null {
  switch (status) {
    case "requiresApproval":
      return { text: copy.requiresApproval, button: copy.openLoginItems };
    case "disabledByWindows":
      return { text: copy.disabledByWindows, button: copy.openStartupApps };
    case "needsApplicationsFolder":
      return { text: copy.needsApplicationsFolder, button: null };
    case "unsupported":
      return { text: platform === "linux" ? copy.unsupportedLinux : copy.unsupported, button: null };
    default:
      return null;
  }
}

export function launchAtLoginDescription(platform: string | null, copy: Copy): string {
  if (platform === "windows") return copy.descriptionWindows;
  if (platform === "linux") return copy.descriptionLinux;
  return copy.descriptionMac;
}

export interface LaunchAtLoginChangeDeps {
  clearPending(): void;
  set(enabled: boolean): Promise<unknown>;
  readStatus(): Promise<unknown>;
}

export interface LaunchAtLoginChangeOutcome {
  status: LaunchAtLoginStatus | null;
  failed: boolean;
}

// Sets the entry and answers the status to show. A failure reads the status again (the write may
// have happened in part); a status that cannot be read then is none, which keeps the one shown.
export async function changeLaunchAtLogin(enabled: boolean, deps: LaunchAtLoginChangeDeps): Promise<LaunchAtLoginChangeOutcome> {
  deps.clearPending();
  const readAgain = () => deps.readStatus().then(readLaunchAtLoginStatus, () => null);
  try {
    const status = readLaunchAtLoginStatus(await deps.set(enabled));
    return { status: status ?? (await readAgain()), failed: false };
  } catch {
    return { status: await readAgain(), failed: true };
  }
}
