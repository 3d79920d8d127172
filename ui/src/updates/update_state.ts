// The page's one update state and its transitions, as pure functions of the state and what the
// native updater answered. The updater's payloads are untrusted input: they are read by kind first.
//
// An install that runs owns the state until it answers: neither an update event nor the answer of
// a check started earlier may put it back to `available`, which would offer "Install" again while
// the first installation is still replacing the program.
//
// An update the native side has announced stays known for the page's life: a later check that
// fails or finds nothing (a server that cannot be reached, a race with the announcement) leaves it
// available instead of losing it.
import { errorText } from "../bridge/native_bridge";

export interface UpdateInfo {
  version: string;
  currentVersion: string;
  pubDate: string;
  notes: string;
}

export type UpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "upToDate" }
  | { kind: "available"; info: UpdateInfo }
  | { kind: "installing"; info: UpdateInfo | null }
  | { kind: "restarting"; info: UpdateInfo | null }
  | { kind: "error"; message: string };

export type UpdateStateKind = UpdateState["kind"];

export const idleUpdateState: UpdateState = { kind: "idle" };

export const unreachableServerText = "Could not reach the update server.";
export const checkFailedText = "Update check failed.";
export const installFailedText = "Install failed.";

const text = (value: unknown): value is string => typeof value === "string";

// An `UpdateInfo` from a payload or a check's answer; null unless it names a version. Texts the
// updater leaves out read as empty, as the native side writes them.
export function readUpdateInfo(value: unknown): UpdateInfo | null {
  if (!value || typeof value !== "object" || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (!text(record.version) || record.version.trim() === "") return null;
  const optional = (field: unknown) => (field === undefined || field === null ? "" : text(field) ? field : null);
  const currentVersion = optional(record.currentVersion);
  const pubDate = optional(record.pubDate);
  const notes = optional(record.notes);
  if (currentVersion === null || pubDate === null || notes === null) return null;
  return { version: record.version, currentVersion, pubDate, notes };
}

// The installation runs or has been handed over: nothing but its own answer changes the state.
export function installRuns(state: UpdateState): boolean {
  return state.kind === "installing" || state.kind === "restarting";
}

// Buttons that check or install are disabled in these states.
export function updateBusy(state: UpdateState): boolean {
  return state.kind === "checking" || installRuns(state);
}

export function updateAnnounced(state: UpdateState, info: UpdateInfo): UpdateState {
  return installRuns(state) ? state : { kind: "available", info };
}

export function checkStarted(): UpdateState {
  return { kind: "checking" };
}

// The update a check found, if its answer names one.
export function checkFoundUpdate(answer: unknown): UpdateInfo | null {
  const result = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  return result.kind === "available" ? readUpdateInfo(result.info) : null;
}

// `known`: the update announced or found earlier in this page's life, if any.
export function checkAnswered(state: UpdateState, answer: unknown, known: UpdateInfo | null = null): UpdateState {
  if (installRuns(state)) return state;
  const info = checkFoundUpdate(answer) ?? known;
  if (info) return { kind: "available", info };
  const result = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  return result.kind === "upToDate" ? { kind: "upToDate" } : { kind: "error", message: unreachableServerText };
}

export function checkFailed(state: UpdateState, error: unknown, known: UpdateInfo | null = null): UpdateState {
  if (installRuns(state)) return state;
  return known ? { kind: "available", info: known } : { kind: "error", message: errorText(error, checkFailedText) };
}

export function installStarted(state: UpdateState): UpdateState {
  return { kind: "installing", info: state.kind === "available" ? state.info : null };
}

export function installReturned(state: UpdateState): UpdateState {
  return { kind: "restarting", info: state.kind === "installing" ? state.info : null };
}

export function installFailed(error: unknown): UpdateState {
  return { kind: "error", message: errorText(error, installFailedText) };
}

// The version the page offers to install: the known update's, also while it installs.
export function offeredVersion(state: UpdateState): string | null {
  if (state.kind === "available") return state.info.version;
  if (state.kind === "installing" || state.kind === "restarting") return state.info?.version ?? null;
  return null;
}
