// What the permission list shows for each status word the native side reports. Words it does not
// know are shown as unverified; only the words that ask the user to act offer the settings button.
import { errorText } from "../bridge/native_bridge";
import type { PermissionStatuses } from "../bridge/native_types";
import type { Texts } from "../texts/texts_en";

export const permissionTargets = ["microphone", "accessibility", "pasteAutomation"] as const;
export type PermissionTarget = (typeof permissionTargets)[number];

export type PermissionTone = "ready" | "neutral" | "attention";

export interface PermissionStatusView {
  label: string;
  detail: string;
  tone: PermissionTone;
  action: boolean;
}

type StatusCopy = Texts["settingsText"]["permissions"]["status"];

export function permissionStatusView(status: string | null | undefined, copy: StatusCopy): PermissionStatusView {
  const view = (text: { label: string; detail: string }, tone: PermissionTone, action: boolean) => ({ ...text, tone, action });
  switch (status) {
    case "granted":
      return view(copy.granted, "ready", false);
    case "not-required":
      return view(copy.notRequired, "ready", false);
    case "clipboard-only":
      return view(copy.clipboardOnly, "neutral", false);
    case "web-preview":
      return view(copy.webPreview, "neutral", false);
    case "denied":
    case "blocked":
      return view(copy.denied, "attention", true);
    case "pending-native-prompt":
    case "not-determined":
    case null:
    case undefined:
      return view(copy.notDetermined, "attention", true);
    default:
      return view(copy.notVerified, "neutral", status === "not-verified");
  }
}

// A target's row: its status's view, offering "Open settings" only where the desktop has a settings
// program for the target (an answer without the list has one for every target).
export function permissionRowView(target: PermissionTarget, statuses: Partial<PermissionStatuses> | null, copy: StatusCopy): PermissionStatusView {
  const view = permissionStatusView(permissionStatusOf(statuses, target), copy);
  const pages = statuses?.settingsPages;
  return Array.isArray(pages) && !pages.includes(target) ? { ...view, action: false } : view;
}

// The status word of a target, or none when the answer has no text for it.
export function permissionStatusOf(statuses: Partial<PermissionStatuses> | null, target: PermissionTarget): string | null {
  const value = statuses?.[target];
  return typeof value === "string" ? value : null;
}

// The status line after asking the system to open the settings page of a permission.
export async function openPermissionSettingsLine(target: PermissionTarget, open: (target: string) => Promise<unknown>): Promise<string> {
  try {
    await open(target);
    return "Opened system settings. Refresh local status after granting the permission.";
  } catch (error) {
    return errorText(error, "Unable to open system settings.");
  }
}
