// What the update button, the update banner and the settings block show for an update state: plain
// values, so the views only render them. The texts come from the display language's `updates`
// namespace; error messages are shown as the updater or the page wrote them.
import type { Texts } from "../texts/display_languages";
import { offeredVersion, updateBusy, type UpdateState } from "./update_state";
import type { UpdaterView } from "./updater_store";

export type UpdateTexts = Texts["updates"];

export interface UpdateButtonView {
  label: string;
  tooltip: string;
  accessibleName: string;
  enabled: boolean;
  icon: "refresh" | "arrow";
  tone: "quiet" | "checking" | "available" | "busy" | "error";
  action: "check" | "install";
}

export function updateButtonView(state: UpdateState, t: UpdateTexts): UpdateButtonView {
  const check = { icon: "refresh", action: "check" } as const;
  const install = { icon: "arrow", action: "install" } as const;
  switch (state.kind) {
    case "idle":
      return { ...check, label: t.checkLabel, tooltip: t.checkTitle, accessibleName: t.checkTitle, enabled: true, tone: "quiet" };
    case "checking":
      return { ...check, label: t.checkingLabel, tooltip: t.checkingTitle, accessibleName: t.checkingName, enabled: false, tone: "checking" };
    case "upToDate":
      return { ...check, label: t.upToDateLabel, tooltip: t.upToDateTitle, accessibleName: t.checkTitle, enabled: true, tone: "quiet" };
    case "available": {
      const tooltip = t.availableTitle(state.info.version);
      return { ...install, label: t.availableLabel(state.info.version), tooltip, accessibleName: tooltip, enabled: true, tone: "available" };
    }
    case "installing":
      return { ...install, label: t.installingLabel, tooltip: t.installingTitle, accessibleName: t.installingName, enabled: false, tone: "busy" };
    case "restarting":
      return { ...install, label: t.restartingLabel, tooltip: t.restartingTitle, accessibleName: t.restartingName, enabled: false, tone: "busy" };
    case "error":
      return { ...check, label: t.retryLabel, tooltip: state.message, accessibleName: t.retryName, enabled: true, tone: "error" };
  }
}

export type UpdateBannerView =
  | { kind: "available"; version: string; message: string; notes: string }
  | { kind: "installing"; message: string }
  | { kind: "ready"; message: string }
  | { kind: "error"; message: string };

// Null while the banner is hidden.
export function updateBannerView({ state, setAsideVersion }: UpdaterView, t: UpdateTexts): UpdateBannerView | null {
  switch (state.kind) {
    case "available":
      if (state.info.version === setAsideVersion) return null;
      return { kind: "available", version: state.info.version, message: t.bannerReady(state.info.version), notes: state.info.notes };
    case "installing":
      return { kind: "installing", message: t.bannerInstalling };
    case "restarting":
      return { kind: "ready", message: t.bannerRestarting };
    case "error":
      return { kind: "error", message: state.message };
    default:
      return null;
  }
}

export function updateStatusText(state: UpdateState, t: UpdateTexts): string {
  switch (state.kind) {
    case "checking":
      return t.statusChecking;
    case "upToDate":
      return t.statusUpToDate;
    case "available":
      return t.statusAvailable(state.info.version);
    case "installing":
      return t.statusInstalling;
    case "restarting":
      return t.statusRestarting;
    case "error":
      return state.message;
    case "idle":
      return "";
  }
}

export interface UpdatesBlockView {
  busy: boolean;
  // The install button's label, while an update is known (also while it installs); else null.
  installLabel: string | null;
  status: string;
}

export function updatesBlockView(state: UpdateState, t: UpdateTexts): UpdatesBlockView {
  const version = offeredVersion(state);
  return {
    busy: updateBusy(state),
    installLabel: version === null ? null : t.installVersion(version),
    status: updateStatusText(state, t),
  };
}
