// The root's wiring of the local history: one store for the page's life, loaded once at start with
// the retention stored then, its state for the view, the exports, and the desktop shell's report
// of where a download was saved.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { clearSessions, copyText, deleteSession, listSessions, pasteText, pruneSessions, saveSession } from "../bridge/commands";
import { newLocalId } from "../bridge/local_id";
import { listenEvent } from "../bridge/native_bridge";
import type { LocalSession } from "../bridge/native_types";
import { HistoryStore, type HistoryRoot, type Retention } from "../history/history_store";
import { offerMarkdownDownload } from "../history/markdown_download";
import { exportFileName, exportHistoryMarkdown, sessionFileName, sessionMarkdown } from "../history/session_markdown";

const commands = { listSessions, saveSession, pruneSessions, clearSessions, deleteSession, copyText, pasteText };

export type HistoryLinks = Omit<HistoryRoot, "newLocalId" | "now">;

export function useHistory(links: HistoryLinks) {
  const current = useRef(links);
  current.current = links;
  const store = useMemo(
    () =>
      new HistoryStore(commands, {
        retention: () => current.current.retention(),
        lastFinalizedText: () => current.current.lastFinalizedText(),
        setLastFinalizedText: (text) => current.current.setLastFinalizedText(text),
        setStatus: (message) => current.current.setStatus(message),
        setPasteStatus: (line) => current.current.setPasteStatus(line),
        newLocalId,
        now: () => Date.now(),
      }),
    [],
  );
  const [state, setState] = useState(store.state);
  useEffect(() => {
    const unsubscribe = store.subscribe(setState);
    void store.load(links.retention());
    return () => {
      unsubscribe();
      store.dispose();
    };
  }, [store]);
  useDownloadReports((message) => current.current.setStatus(message));
  usePruneOnRetentionChange(store, links.retention());

  const actions = useMemo(
    () => ({
      onQuery: (query: string) => store.setQuery(query),
      onClear: () => void store.clear(),
      onDelete: (s: LocalSession) => void store.remove(s.id),
      onCopy: (s: LocalSession, kind: "raw" | "final") => void store.copy(s, kind),
      onPaste: (s: LocalSession) => void store.paste(s),
      onExport: (s: LocalSession) => offerMarkdownDownload(sessionMarkdown(s), sessionFileName(s)),
      onExportAll: () => {
        const now = new Date();
        offerMarkdownDownload(exportHistoryMarkdown(store.state.sessions, now), exportFileName(now));
      },
    }),
    [store],
  );
  return { store, state, actions };
}

// A changed retention applies at once; the one stored at start was applied by the load.
function usePruneOnRetentionChange(store: HistoryStore, retention: Retention): void {
  const first = useRef(true);
  useEffect(() => {
    if (first.current) first.current = false;
    else void store.prune(retention);
  }, [store, retention]);
}

// The desktop shell saves a download into the user's download folder and says where it went.
function useDownloadReports(setStatus: (message: string) => void): void {
  useEffect(() => {
    const stops = [
      listenEvent<{ path: string }>("download-saved", (e) => setStatus(`Saved to ${e.payload.path}.`)),
      listenEvent<{ fileName: string }>("download-failed", (e) => setStatus(`Unable to save ${e.payload.fileName}.`)),
    ].map((listening) => listening.catch(() => () => {}));
    return () => stops.forEach((stop) => void stop.then((unsubscribe) => unsubscribe()));
  }, []);
}
