// The local history: search, export of all, clear with an inline confirmation, and one entry per
// session with its actions. Transcripts are rendered as text, never as markup.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { LocalSession } from "../bridge/native_types";
import type { CopyKind } from "../history/history_store";
import { filterSessions } from "../history/session_search";
import { SessionRows } from "./history_session_rows";
import "../styles/lists.css";
import { IconButton } from "./icon_button";
import { DownloadIcon, SearchIcon, TrashIcon } from "./list_icons";

export interface HistoryViewProps {
  sessions: LocalSession[];
  query: string;
  onQuery: (query: string) => void;
  busy: string;
  offTexts: { viewNotice: string; viewEmpty: string } | null;
  onClear: () => void;
  onDelete: (session: LocalSession) => void;
  onCopy: (session: LocalSession, kind: CopyKind) => void;
  onPaste: (session: LocalSession) => void;
  onExport: (session: LocalSession) => void;
  onExportAll: () => void;
}

// One set of rows for the page's life: rows of sessions that are still listed come back at once
// when the view opens again.
const rows = new SessionRows();

export function HistoryView(p: HistoryViewProps) {
  const [confirming, setConfirming] = useState(false);
  const shown = useMemo(() => filterSessions(p.sessions, p.query), [p.sessions, p.query]);
  const clearing = p.busy === "clear";
  const idle = p.busy === "";
  useEffect(() => {
    if (p.sessions.length === 0) setConfirming(false);
  }, [p.sessions.length]);
  const list = useRef<HTMLUListElement>(null);
  useLayoutEffect(() => {
    if (list.current) rows.show(list.current, shown, idle);
  }, [shown, idle]);
  const onListClick = (e: MouseEvent) => {
    const hit = rows.actionAt(e.target);
    if (!hit) return;
    const { session, action } = hit;
    if (action.kind === "copy") p.onCopy(session, action.copy);
    else if (action.kind === "export") p.onExport(session);
    else if (action.kind === "paste") p.onPaste(session);
    else p.onDelete(session);
  };

  const empty =
    p.query.trim() !== ""
      ? "No local dictations match this search."
      : (p.offTexts?.viewEmpty ?? "No local dictations yet.");
  return (
    <section class="history-view" aria-label="Local history">
      <div class="search-row">
        <SearchIcon />
        <input
          type="search"
          value={p.query}
          placeholder="Search local history"
          aria-label="Search local history"
          onInput={(e) => p.onQuery(e.currentTarget.value)}
        />
        <IconButton label="Export all history as Markdown" disabled={p.sessions.length === 0 || !idle} onClick={p.onExportAll}>
          <DownloadIcon />
        </IconButton>
        <IconButton label="Clear local history" tone="danger" disabled={p.sessions.length === 0 || !idle} onClick={() => setConfirming(true)}>
          <TrashIcon />
        </IconButton>
      </div>
      {p.offTexts && (
        <p class="history-off-notice" role="status">
          {p.offTexts.viewNotice}
        </p>
      )}
      {confirming && (
        <div class="inline-confirm history-clear-confirm" role="group" aria-label="Confirm clear local history">
          <strong>Delete all local history?</strong>
          <p>This removes every saved local dictation from this device.</p>
          <div class="inline-confirm-actions">
            <button type="button" class="text-button" onClick={() => setConfirming(false)}>
              Cancel
            </button>
            <button
              type="button"
              class="text-button primary"
              disabled={clearing}
              onClick={() => {
                setConfirming(false);
                p.onClear();
              }}
            >
              {clearing ? "Deleting" : "Delete all"}
            </button>
          </div>
        </div>
      )}
      {shown.length === 0 ? (
        <div class="empty-panel">{empty}</div>
      ) : (
        <ul class="session-list" ref={list} onClick={onListClick} />
      )}
    </section>
  );
}
