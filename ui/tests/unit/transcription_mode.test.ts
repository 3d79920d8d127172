import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { decideDictationStart } from "../../src/dictation/start_decision";
import { ConsentGate } from "../../src/mode/consent_gate";
import { TranscriptionModeStore } from "../../src/mode/transcription_mode";
import { loadSettings, saveSettings, settingsKey } from "../../src/settings/settings_store";
import { makeHarness, settle } from "./dictation/fake_dictation_deps";
import { MemoryStorage } from "./memory_storage";

let storage: MemoryStorage;
beforeEach(() => {
  storage = new MemoryStorage();
  vi.stubGlobal("localStorage", storage);
});
afterEach(() => vi.unstubAllGlobals());

const lockTime = new Date("2026-03-03T10:00:00.000Z");
const stored = () => JSON.parse(storage.getItem(settingsKey) ?? "{}");

// A store as the root makes it after a (re)start: from the stored settings.
function startStore() {
  return new TranscriptionModeStore(loadSettings(), { load: loadSettings, save: saveSettings, now: () => lockTime });
}

describe("ConsentGate", () => {
  function gate(accepted = false) {
    const events: string[] = [];
    const g = new ConsentGate({ isAccepted: () => accepted, onOpen: () => events.push("open"), onClose: () => events.push("close") });
    return { g, events };
  }

  it("answers at once when consent was given", async () => {
    const { g, events } = gate(true);
    await expect(g.request()).resolves.toBe("accepted");
    expect(events).toEqual([]);
    expect(g.isPending()).toBe(false);
  });

  it("shares one pending answer and closes before delivering it", async () => {
    const { g, events } = gate();
    const first = g.request();
    const second = g.request();
    expect(second).toBe(first);
    expect(events).toEqual(["open"]);
    expect(g.isPending()).toBe(true);
    first.then(() => events.push("answered"));
    g.resolve("declined");
    expect(await second).toBe("declined");
    expect(events).toEqual(["open", "close", "answered"]);
    expect(g.isPending()).toBe(false);
  });

  it("ignores an answer without a request", () => {
    const { g, events } = gate();
    g.resolve("accepted");
    expect(events).toEqual([]);
  });
});

describe("switchTranscriptionMode", () => {
  it("asks once, stores the consent and never asks again after a restart", async () => {
    const store = startStore();
    const switched = vi.fn();
    store.onSwitched(switched);
    const pending = store.switchTranscriptionMode("nimbra");
    expect(store.getState().consentOpen).toBe(true);
    store.answerConsent("accepted");
    expect(await pending).toEqual({ switched: true });
    expect(store.getState()).toMatchObject({ transcriptionMode: "nimbra", nimbraConsentAccepted: true, consentOpen: false });
    expect(stored().nimbraConsentAccepted).toBe(true);
    expect(switched).toHaveBeenCalledTimes(1);

    saveSettings({ ...loadSettings(), transcriptionMode: "local" });
    const restarted = startStore();
    await expect(restarted.switchTranscriptionMode("nimbra")).resolves.toEqual({ switched: true });
    expect(restarted.getState().consentOpen).toBe(false);
  });

  it.each([
    ["accepted", { switched: true }, "nimbra"],
    ["declined", { switched: false, reason: "declined" }, "local"],
  ] as const)("two switches during the dialog share the answer %s", async (answer, result, mode) => {
    const store = startStore();
    const first = store.switchTranscriptionMode("nimbra");
    const second = store.switchTranscriptionMode("nimbra");
    store.answerConsent(answer);
    expect(await Promise.all([first, second])).toEqual([result, result]);
    expect(store.getState().transcriptionMode).toBe(mode);
  });

  it("declining stores nothing, so the next switch asks again", async () => {
    const store = startStore();
    const first = store.switchTranscriptionMode("nimbra");
    store.answerConsent("declined");
    await first;
    expect(storage.getItem(settingsKey)).toBeNull();
    void store.switchTranscriptionMode("nimbra");
    expect(store.getState().consentOpen).toBe(true);
  });

  it("'Lock Nimbra instead' declines and stores the lock with its time", async () => {
    const store = startStore();
    const pending = store.switchTranscriptionMode("nimbra");
    store.answerConsent("lock-instead");
    expect(await pending).toEqual({ switched: false, reason: "declined" });
    expect(store.getState()).toMatchObject({ transcriptionMode: "local", nimbraLocked: true, nimbraLockedAt: lockTime.toISOString() });
    expect(stored()).toMatchObject({ transcriptionMode: "local", nimbraLocked: true, nimbraLockedAt: "2026-03-03T10:00:00.000Z" });
  });

  it("a lock set while the dialog is open wins over an acceptance", async () => {
    const store = startStore();
    const pending = store.switchTranscriptionMode("nimbra");
    store.lockNimbra();
    store.answerConsent("accepted");
    expect(await pending).toEqual({ switched: false, reason: "locked" });
    expect(store.getState().transcriptionMode).toBe("local");
  });

  it("refuses Nimbra while locked without opening the dialog", async () => {
    const store = startStore();
    store.lockNimbra();
    await expect(store.switchTranscriptionMode("nimbra")).resolves.toEqual({ switched: false, reason: "locked" });
    expect(store.getState().consentOpen).toBe(false);
  });

  it("switches to Local at once, also to the mode already selected", async () => {
    const store = startStore();
    const switched = vi.fn();
    store.onSwitched(switched);
    await expect(store.switchTranscriptionMode("local")).resolves.toEqual({ switched: true });
    await expect(store.switchTranscriptionMode("local")).resolves.toEqual({ switched: true });
    expect(switched).toHaveBeenCalledTimes(2);
  });
});

describe("the Nimbra lock", () => {
  // The engine a start takes from the store's mode and lock, as the controller decides it.
  const engineForStart = (store: TranscriptionModeStore) => {
    const { transcriptionMode, nimbraLocked } = store.getState();
    const decision = decideDictationStart(transcriptionMode, nimbraLocked, true);
    return decision.kind === "start" ? decision.engine : null;
  };

  async function nimbraSelected() {
    saveSettings({ ...loadSettings(), nimbraConsentAccepted: true, transcriptionMode: "nimbra" });
    const store = startStore();
    expect(engineForStart(store)).toBe("nimbra");
    return store;
  }

  it("makes a selected Nimbra Local at once, and unlocking leaves it Local", async () => {
    const store = await nimbraSelected();
    const seen: string[] = [];
    store.subscribe((s) => seen.push(s.transcriptionMode));
    store.lockNimbra();
    expect(seen).toEqual(["local"]);
    expect(engineForStart(store)).toBe("local");
    store.unlockNimbra();
    expect(store.getState()).toMatchObject({ transcriptionMode: "local", nimbraLocked: false, nimbraLockedAt: null });
    expect(stored()).toMatchObject({ transcriptionMode: "local", nimbraLocked: false, nimbraLockedAt: null });
  });

  // The controller wired to the store as the root wires it: the settings it reads carry the store's
  // mode and lock, and a successful switch reaches it.
  it("keeps a running dictation's engine: only the next start reads the mode", async () => {
    const store = await nimbraSelected();
    const t = makeHarness();
    const follow = () => {
      const { transcriptionMode, nimbraLocked } = store.getState();
      t.h.settings = { ...t.h.settings, transcriptionMode, nimbraLocked };
    };
    follow();
    store.subscribe(follow);
    store.onSwitched(() => t.controller.modeSwitched());
    await t.controller.beginDictation();
    await store.switchTranscriptionMode("local");
    await t.controller.finishDictation();
    await settle();
    expect([t.count("transcribeNimbra"), t.count("transcribeLocal")]).toEqual([1, 0]);
    await t.controller.beginDictation();
    await t.controller.finishDictation();
    await settle();
    expect([t.count("transcribeNimbra"), t.count("transcribeLocal")]).toEqual([1, 1]);
  });

  it("keeps the other stored settings when writing the flags", () => {
    saveSettings({ ...loadSettings(), startSound: "bubble-air-pop" });
    const store = startStore();
    store.lockNimbra();
    expect(stored().startSound).toBe("bubble-air-pop");
  });
});
