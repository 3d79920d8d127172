// The page's local history: the newest sessions (newest first, at most 100), the search query and
// the one history operation that may run at a time. It keeps the dictation's last transcript in step
// with the list and reports through the root's status and paste lines. Commands and root access are
// injected, so the rules run without a browser.
import { errorText } from "../bridge/native_bridge";
import type { CopyResult, LocalSession, PasteResult, PruneResult } from "../bridge/native_types";
import { retentionPolicy, type AppSettings } from "../settings/settings_store";

export type Retention = AppSettings["historyRetention"];
export type SessionFields = Omit<LocalSession, "id" | "createdAt">;
export type CopyKind = "raw" | "final";

export const sessionListLimit = 100;

export interface HistoryCommands {
  listSessions(): Promise<LocalSession[]>;
  saveSession(session: LocalSession): Promise<void>;
  pruneSessions(maxAgeDays: number | null, maxCount: number): Promise<PruneResult>;
  clearSessions(): Promise<void>;
  deleteSession(sessionId: string): Promise<void>;
  copyText(text: string): Promise<CopyResult>;
  pasteText(text: string, expectedClipboardMarker: null): Promise<PasteResult>;
}

export interface HistoryRoot {
  retention(): Retention;
  lastFinalizedText(): string;
  setLastFinalizedText(text: string): void;
  setStatus(message: string): void;
  setPasteStatus(line: string): void;
  newLocalId(prefix: string): string;
  now(): number;
}

export interface HistoryState {
  sessions: LocalSession[];
  query: string;
  // "", "clear", "delete:<id>", "copy:<id>:<kind>" or "paste:<id>".
  busy: string;
}

// After a clear or a delete: with history on the newest remaining text becomes the last transcript;
// with history off only a transcript that was removed is forgotten.
export function lastTextAfterRemoval(
  retention: Retention,
  current: string,
  remaining: LocalSession[],
  removed: LocalSession[],
): string {
  if (retention !== "off") return remaining[0]?.text ?? "";
  return removed.some((s) => s.text === current) ? "" : current;
}

const copyLabels: Record<CopyKind, string> = { raw: "Raw transcript", final: "Final text" };

export class HistoryStore {
  state: HistoryState = { sessions: [], query: "", busy: "" };
  private listeners = new Set<(state: HistoryState) => void>();
  private live = true;

  constructor(
    private readonly commands: HistoryCommands,
    private readonly root: HistoryRoot,
  ) {}

  subscribe(listener: (state: HistoryState) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Answers that arrive after the page went away change nothing.
  dispose(): void {
    this.live = false;
    this.listeners.clear();
  }

  setQuery(query: string): void {
    this.update({ query });
  }

  // Never fails; the list is re-read only when something was deleted.
  async prune(retention: Retention): Promise<void> {
    try {
      if ((await this.pruneOnly(retention)) > 0) this.update({ sessions: await this.commands.listSessions() });
    } catch {
      // Pruning is housekeeping: a failure leaves the list as it is, without a message.
    }
  }

  async load(retention: Retention): Promise<void> {
    await this.pruneOnly(retention).catch(() => 0);
    try {
      const sessions = await this.commands.listSessions();
      if (!this.live) return;
      this.update({ sessions });
      if (retention !== "off") this.root.setLastFinalizedText(sessions[0]?.text ?? "");
    } catch (error) {
      if (this.live) this.root.setStatus(errorText(error, "Unable to load local history."));
    }
  }

  // A failure goes back to the caller (the dictation's final status reports it).
  async save(fields: SessionFields): Promise<LocalSession> {
    const session: LocalSession = {
      id: this.root.newLocalId("session"),
      createdAt: new Date(this.root.now()).toISOString(),
      ...fields,
    };
    await this.commands.saveSession(session);
    this.update({ sessions: [session, ...this.state.sessions].slice(0, sessionListLimit) });
    this.root.setLastFinalizedText(session.text);
    void this.prune(this.root.retention());
    return session;
  }

  async clear(): Promise<void> {
    const removed = this.state.sessions;
    await this.run("clear", "Unable to clear local history.", async () => {
      await this.commands.clearSessions();
      const sessions = await this.commands.listSessions();
      this.afterRemoval(sessions, removed);
      this.update({ query: "" });
      this.root.setStatus(
        sessions.length === 0
          ? "Local history cleared."
          : "History clear did not remove every session. Restart Parlune and try again.",
      );
    });
  }

  async remove(sessionId: string): Promise<void> {
    const removed = this.state.sessions.filter((s) => s.id === sessionId);
    await this.run(`delete:${sessionId}`, "Unable to delete message.", async () => {
      await this.commands.deleteSession(sessionId);
      this.afterRemoval(await this.commands.listSessions(), removed);
      this.root.setStatus("Message deleted.");
    });
  }

  async copy(session: LocalSession, kind: CopyKind): Promise<void> {
    const text = kind === "raw" ? (session.rawText ?? "") : session.text;
    const label = copyLabels[kind];
    if (text.trim() === "") {
      this.root.setStatus(`${label} is empty.`);
      return;
    }
    await this.run(`copy:${session.id}:${kind}`, `Unable to copy ${label.toLowerCase()}.`, async () => {
      await this.commands.copyText(text);
      this.root.setPasteStatus(`${label} copied`);
      this.root.setStatus(`${label} copied to clipboard.`);
    });
  }

  async paste(session: LocalSession): Promise<void> {
    if (session.text.trim() === "") {
      this.root.setStatus("This history message has no final text to paste.");
      return;
    }
    await this.run(`paste:${session.id}`, "Unable to paste history message.", async () => {
      const result = await this.commands.pasteText(session.text, null);
      this.root.setLastFinalizedText(session.text);
      this.root.setPasteStatus(result.pasted ? "Pasted history message" : "Copied history message");
      this.root.setStatus(result.pasted ? "History message pasted." : "History message copied to clipboard.");
    });
  }

  private async pruneOnly(retention: Retention): Promise<number> {
    const policy = retentionPolicy(retention);
    if (!policy) return 0;
    return (await this.commands.pruneSessions(policy.maxAgeDays, policy.maxCount)).deleted;
  }

  private afterRemoval(sessions: LocalSession[], removed: LocalSession[]): void {
    this.update({ sessions });
    const text = lastTextAfterRemoval(this.root.retention(), this.root.lastFinalizedText(), sessions, removed);
    this.root.setLastFinalizedText(text);
  }

  // One operation at a time: the marker names it while it runs and is cleared whatever happens.
  private async run(busy: string, fallback: string, operation: () => Promise<void>): Promise<void> {
    this.root.setStatus("");
    this.update({ busy });
    try {
      await operation();
    } catch (error) {
      if (this.live) this.root.setStatus(errorText(error, fallback));
    } finally {
      this.update({ busy: "" });
    }
  }

  private update(patch: Partial<HistoryState>): void {
    if (!this.live) return;
    this.state = { ...this.state, ...patch };
    for (const listener of this.listeners) listener(this.state);
  }
}
