// The status banner's line and how long it stays. A dictation's own lines, and the lines that answer
// no control of a view (shortcut registration, the companion), stay until the controller or their
// writer replaces them. A line that answers a control belongs to the view where it arrived: it is
// cleared when that view is left, or when a later action of the same kind succeeds without a line
// of its own. A line that has a text in the display-language table keeps how it is built, so a
// change of display language redraws it.
import type { Texts } from "../texts/display_languages";
import type { ShellView } from "../views/sidebar";

// Kinds of actions whose answers replace each other: the engine's model operations and reads, the
// history view's operations, the permission settings.
export type StatusAction = "engine" | "history" | "permissions";

export interface StatusOrigin {
  view: ShellView;
  action: StatusAction;
}

export type StatusTranslation = (texts: Texts) => string;

export interface StatusLine {
  statusMessage: string;
  // Null for the dictation's lines and those that answer no control of a view.
  statusOrigin: StatusOrigin | null;
  // Set when the line comes from the display-language table.
  statusTranslation: StatusTranslation | null;
}

export const noStatus: StatusLine = { statusMessage: "", statusOrigin: null, statusTranslation: null };

// An answer to a control, shown in `view` (the view shown when it arrives).
export function controlAnswer(text: string, action: StatusAction, view: ShellView): StatusLine {
  return { statusMessage: text, statusOrigin: text ? { view, action } : null, statusTranslation: null };
}

// A line of the display-language table, written in the language shown now.
export function translatedStatus(texts: Texts, translation: StatusTranslation): Pick<StatusLine, "statusMessage" | "statusTranslation"> {
  return { statusMessage: translation(texts), statusTranslation: translation };
}

export function statusAfterViewChange(line: StatusLine, view: ShellView): StatusLine {
  return line.statusOrigin && line.statusOrigin.view !== view ? noStatus : line;
}

// `before` is the origin of the line shown when the succeeding action began: a line written while
// it ran answers something newer and stays.
export function statusAfterSuccess(line: StatusLine, action: StatusAction, before: StatusOrigin | null): StatusLine {
  const origin = line.statusOrigin;
  return origin && origin === before && origin.action === action ? noStatus : line;
}

export function shownStatus(line: StatusLine, texts: Texts): string {
  return line.statusTranslation ? line.statusTranslation(texts) : line.statusMessage;
}
