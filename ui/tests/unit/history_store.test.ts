import { describe, expect, it, vi } from "vitest";
import type { LocalSession } from "../../src/bridge/native_types";
import { HistoryStore, lastTextAfterRemoval, type HistoryCommands, type Retention } from "../../src/history/history_store";

function session(id: string, text = `text ${id}`, patch: Partial<LocalSession> = {}): LocalSession {
  return {
    id,
    title: `Title ${id}`,
    mode: "message",
    language: "en",
    privacyMode: "local-only",
    provider: "local-whisper",
    createdAt: "2026-03-01T09:00:00.000Z",
    durationSeconds: 1,
    wordCount: 2,
    text,
    ...patch,
  };
}

// A history database in memory, with failures that a test can switch on per command.
function setup(stored: LocalSession[] = [], retention: Retention = "keep-100") {
  const db = { sessions: [...stored], fail: {} as Partial<Record<keyof HistoryCommands, unknown>>, prunes: [] as unknown[][] };
  const guard = (name: keyof HistoryCommands) => {
    if (name in db.fail) throw db.fail[name];
  };
  const commands: HistoryCommands = {
    listSessions: async () => (guard("listSessions"), [...db.sessions]),
    saveSession: async (s) => (guard("saveSession"), void db.sessions.unshift(s)),
    pruneSessions: async (maxAgeDays, maxCount) => {
      guard("pruneSessions");
      db.prunes.push([maxAgeDays, maxCount]);
      const before = db.sessions.length;
      db.sessions = db.sessions.slice(0, maxCount);
      return { deleted: before - db.sessions.length };
    },
    clearSessions: async () => (guard("clearSessions"), void (db.sessions = [])),
    deleteSession: async (id) => (guard("deleteSession"), void (db.sessions = db.sessions.filter((s) => s.id !== id))),
    copyText: vi.fn(async () => (guard("copyText"), { copied: true, method: "clipboard" })),
    pasteText: vi.fn(async () => (guard("pasteText"), { pasted: true, copied: true, method: "paste" })),
  };
  const root = {
    retention: () => retention,
    last: "",
    status: "unset",
    pasteLine: "",
    lastFinalizedText() {
      return this.last;
    },
    setLastFinalizedText(text: string) {
      this.last = text;
    },
    setStatus(message: string) {
      this.status = message;
    },
    setPasteStatus(line: string) {
      this.pasteLine = line;
    },
    newLocalId: (prefix: string) => `${prefix}_new`,
    now: () => Date.UTC(2026, 2, 4, 5, 6, 7, 89),
  };
  const store = new HistoryStore(commands, root);
  return { db, root, store, commands };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("history load and pruning", () => {
  it.each([
    ["keep-100", [[null, 100]]],
    ["30-days", [[30, 100]]],
    ["off", []],
  ] as const)("prunes with the %s policy before the first listing", async (retention, prunes) => {
    const { db, root, store } = setup([session("b"), session("a")], retention);
    await store.load(retention);
    expect(db.prunes).toEqual(prunes);
    expect(store.state.sessions.map((s) => s.id)).toEqual(["b", "a"]);
    expect(root.last).toBe(retention === "off" ? "" : "text b");
  });

  it("loads even when pruning fails, and reports a failed listing", async () => {
    const { db, root, store } = setup([session("a")]);
    db.fail.pruneSessions = "locked";
    await store.load("keep-100");
    expect(store.state.sessions).toHaveLength(1);
    db.fail.listSessions = {};
    await store.load("keep-100");
    expect(root.status).toBe("Unable to load local history.");
    db.fail.listSessions = "Database is busy.";
    await store.load("keep-100");
    expect(root.status).toBe("Database is busy.");
  });

  it("re-reads the list after a prune only when something was deleted", async () => {
    const { db, store } = setup([session("a")]);
    await store.load("keep-100");
    db.sessions.push(session("ghost"));
    await store.prune("keep-100");
    expect(store.state.sessions.map((s) => s.id)).toEqual(["a"]);
    db.sessions = Array.from({ length: 101 }, (_, i) => session(`s${i}`));
    await store.prune("30-days");
    expect(store.state.sessions).toHaveLength(100);
  });

  it("drops answers that arrive after the page went away", async () => {
    const { root, store } = setup([session("a")]);
    const loading = store.load("keep-100");
    store.dispose();
    await loading;
    expect(store.state.sessions).toEqual([]);
    expect(root.last).toBe("");
  });
});

describe("saving a dictation", () => {
  it("adds the id and time, puts the session first, keeps 100 and updates the last transcript", async () => {
    const older = Array.from({ length: 100 }, (_, i) => session(`s${i}`));
    const { db, root, store } = setup(older);
    await store.load("keep-100");
    const { id: _id, createdAt: _at, ...fields } = session("x", "fresh text", { rawText: "fresh raw" });
    const saved = await store.save(fields);
    expect(saved).toMatchObject({ id: "session_new", createdAt: "2026-03-04T05:06:07.089Z", rawText: "fresh raw" });
    expect(store.state.sessions[0]).toBe(saved);
    expect(store.state.sessions).toHaveLength(100);
    expect(root.last).toBe("fresh text");
    await flush();
    expect(db.prunes).toHaveLength(2);
    expect(db.sessions).toHaveLength(100);
  });

  it("passes a save failure to the caller and leaves the list alone", async () => {
    const { db, store } = setup();
    db.fail.saveSession = "disk full";
    const { id: _id, createdAt: _at, ...fields } = session("x");
    await expect(store.save(fields)).rejects.toBe("disk full");
    expect(store.state.sessions).toEqual([]);
  });
});

describe("clear and delete", () => {
  it("clears, empties the query and the last transcript, and reports it", async () => {
    const { root, store } = setup([session("a"), session("b")]);
    await store.load("keep-100");
    store.setQuery("text");
    await store.clear();
    expect(store.state).toEqual({ sessions: [], query: "", busy: "" });
    expect(root.last).toBe("");
    expect(root.status).toBe("Local history cleared.");
  });

  it("reports a clear that left sessions behind and shows them", async () => {
    const { db, root, store, commands } = setup([session("a")]);
    await store.load("keep-100");
    commands.clearSessions = async () => {};
    await store.clear();
    expect(store.state.sessions.map((s) => s.id)).toEqual(["a"]);
    expect(root.status).toBe("History clear did not remove every session. Restart Parlune and try again.");
    db.fail.clearSessions = {};
    commands.clearSessions = async () => {
      throw db.fail.clearSessions;
    };
    await store.clear();
    expect(root.status).toBe("Unable to clear local history.");
    expect(store.state.busy).toBe("");
  });

  it("marks the delete while it runs, then makes the newest remaining text the last transcript", async () => {
    const { root, store, commands } = setup([session("a"), session("b")]);
    await store.load("keep-100");
    const seen: string[] = [];
    store.subscribe((s) => seen.push(s.busy));
    const deleting = commands.deleteSession;
    commands.deleteSession = async (id) => {
      seen.push(`during ${store.state.busy}`);
      return deleting(id);
    };
    await store.remove("a");
    expect(seen).toContain("during delete:a");
    expect(store.state.sessions.map((s) => s.id)).toEqual(["b"]);
    expect(root.last).toBe("text b");
    expect(root.status).toBe("Message deleted.");
  });

  it("reports a failed delete with its text or the fixed one", async () => {
    const { db, root, store } = setup([session("a")]);
    await store.load("keep-100");
    db.fail.deleteSession = "Session not found.";
    await store.remove("a");
    expect(root.status).toBe("Session not found.");
    db.fail.deleteSession = 42;
    await store.remove("a");
    expect(root.status).toBe("Unable to delete message.");
    expect(store.state.sessions).toHaveLength(1);
  });

  it.each([
    ["history on: newest remaining, whatever it was", "keep-100", "live", "text b"],
    ["history off: a removed transcript is forgotten", "off", "text a", ""],
    ["history off: another transcript stays", "off", "live", "live"],
  ] as const)("%s", (_name, retention, current, expected) => {
    expect(lastTextAfterRemoval(retention, current, [session("b")], [session("a")])).toBe(expected);
  });
});

describe("copy and paste from the history", () => {
  it.each([
    ["raw", session("a", "final", { rawText: "raw words" }), "raw words", "Raw transcript"],
    ["final", session("a", "final"), "final", "Final text"],
  ] as const)("copies the %s text", async (kind, s, text, label) => {
    const { root, store, commands } = setup();
    await store.copy(s, kind);
    expect(commands.copyText).toHaveBeenCalledWith(text);
    expect(root.pasteLine).toBe(`${label} copied`);
    expect(root.status).toBe(`${label} copied to clipboard.`);
  });

  it.each([
    ["final", session("a", "  "), "Final text is empty."],
    ["raw", session("a"), "Raw transcript is empty."],
  ] as const)("refuses a blank %s text", async (kind, s, message) => {
    const { root, store, commands } = setup();
    await store.copy(s, kind);
    expect(commands.copyText).not.toHaveBeenCalled();
    expect(root.status).toBe(message);
  });

  it("reports a failed copy in lower case", async () => {
    const { db, root, store } = setup();
    db.fail.copyText = null;
    await store.copy(session("a", "x", { rawText: "y" }), "raw");
    expect(root.status).toBe("Unable to copy raw transcript.");
  });

  it.each([
    [true, "Pasted history message", "History message pasted."],
    [false, "Copied history message", "History message copied to clipboard."],
  ])("pastes (pasted %s) without a clipboard marker", async (pasted, line, status) => {
    const { root, store, commands } = setup();
    commands.pasteText = vi.fn(async () => ({ pasted, copied: true, method: "x" }));
    await store.paste(session("a", "hello"));
    expect(commands.pasteText).toHaveBeenCalledWith("hello", null);
    expect(root.last).toBe("hello");
    expect([root.pasteLine, root.status]).toEqual([line, status]);
  });

  it("refuses to paste a blank text and reports a failed paste", async () => {
    const { db, root, store } = setup();
    await store.paste(session("a", " "));
    expect(root.status).toBe("This history message has no final text to paste.");
    db.fail.pasteText = undefined;
    await store.paste(session("a", "x"));
    expect(root.status).toBe("Unable to paste history message.");
    expect(store.state.busy).toBe("");
  });
});
