// The entries of the history list: title, text, details and the actions of one saved dictation.
// Opening the view with a hundred long sessions was spent building thousands of elements one by
// one, so each row is a clone of one prototype rendered from the markup below, filled with the
// session's texts (as text, never as markup). A row is kept while its session object lives: a
// search keystroke or a reopened view moves rows in and out instead of building them again.
import { render } from "preact";
import type { LocalSession } from "../bridge/native_types";
import type { CopyKind } from "../history/history_store";
import { sessionDetails } from "../history/session_search";
import { IconButton } from "./icon_button";
import { CopyIcon, DownloadIcon, PasteIcon, RawIcon, TrashIcon } from "./list_icons";

export type RowAction = { kind: "copy"; copy: CopyKind } | { kind: "export" } | { kind: "paste" } | { kind: "delete" };

// The buttons are told apart by their labels (their tooltips); each row's buttons are named by the
// label and the session's title, so that no two buttons of the list share a name. Only the export
// stays usable while another history operation runs.
const actions: Record<string, RowAction> = {
  "Copy raw transcript": { kind: "copy", copy: "raw" },
  "Copy final text": { kind: "copy", copy: "final" },
  "Export markdown": { kind: "export" },
  "Paste final text": { kind: "paste" },
  "Delete message": { kind: "delete" },
};
const rawLabel = "Copy raw transcript";
const alwaysUsable = "Export markdown";
const none = () => {};

function Prototype() {
  return (
    <li class="session-item">
      <h3 />
      <p class="session-text" />
      <p class="session-details" />
      <div class="item-actions">
        <IconButton label={rawLabel} onClick={none}>
          <RawIcon />
        </IconButton>
        <IconButton label="Copy final text" onClick={none}>
          <CopyIcon />
        </IconButton>
        <IconButton label="Export markdown" onClick={none}>
          <DownloadIcon />
        </IconButton>
        <IconButton label="Paste final text" tone="primary" onClick={none}>
          <PasteIcon />
        </IconButton>
        <IconButton label="Delete message" tone="danger" onClick={none}>
          <TrashIcon />
        </IconButton>
      </div>
    </li>
  );
}

let prototype: HTMLLIElement | null = null;

function prototypeRow(): HTMLLIElement {
  if (!prototype) {
    const holder = document.createElement("ul");
    render(<Prototype />, holder);
    prototype = holder.firstElementChild as HTMLLIElement;
  }
  return prototype;
}

interface Row {
  session: LocalSession;
  buttons: HTMLButtonElement[];
  idle: boolean;
}

export class SessionRows {
  private readonly elements = new WeakMap<LocalSession, HTMLLIElement>();
  private readonly rows = new WeakMap<Element, Row>();

  // Makes `list` hold the rows of `shown` in order. Rows that stay are not moved, so a focused
  // button keeps its focus while the search narrows or widens the list.
  show(list: Element, shown: LocalSession[], idle: boolean): void {
    if (!list.firstElementChild) {
      // A fresh list (the view opening) takes all its rows in one insertion.
      const all = document.createDocumentFragment();
      for (const s of shown) all.append(this.rowElement(s)), this.setIdle(this.rowElement(s), idle);
      list.append(all);
      return;
    }
    const wanted = new Set(shown.map((s) => this.rowElement(s)));
    for (let child: Element | null = list.firstElementChild; child; ) {
      const next: Element | null = child.nextElementSibling;
      if (!wanted.has(child as HTMLLIElement)) child.remove();
      child = next;
    }
    let cursor: Element | null = list.firstElementChild;
    for (const s of shown) {
      const element = this.rowElement(s);
      this.setIdle(element, idle);
      if (element === cursor) cursor = cursor.nextElementSibling;
      else list.insertBefore(element, cursor);
    }
  }

  // The session and action of a click inside the list, if it hit a row's button.
  actionAt(target: EventTarget | null): { session: LocalSession; action: RowAction } | null {
    const button = target instanceof Element ? target.closest("button") : null;
    const row = button?.closest(".session-item");
    const entry = row ? this.rows.get(row) : undefined;
    const action = actions[button?.title ?? ""];
    return entry && action && !button?.disabled ? { session: entry.session, action } : null;
  }

  private rowElement(s: LocalSession): HTMLLIElement {
    let element = this.elements.get(s);
    if (!element) {
      element = prototypeRow().cloneNode(true) as HTMLLIElement;
      fill(element, s);
      const buttons = Array.from(element.querySelectorAll("button"));
      this.rows.set(element, { session: s, buttons: buttons.filter((b) => b.title !== alwaysUsable), idle: true });
      this.elements.set(s, element);
    }
    return element;
  }

  private setIdle(element: HTMLLIElement, idle: boolean): void {
    const row = this.rows.get(element);
    if (!row || row.idle === idle) return;
    row.idle = idle;
    for (const button of row.buttons) button.disabled = !idle;
  }
}

function fill(element: HTMLLIElement, s: LocalSession): void {
  const [title, text, details] = element.children;
  title.textContent = s.title;
  text.textContent = s.text;
  details.textContent = sessionDetails(s);
  if (!s.rawText) element.querySelector(`[title="${rawLabel}"]`)?.remove();
  for (const button of element.querySelectorAll("button")) button.setAttribute("aria-label", `${button.title}: ${s.title}`);
}
