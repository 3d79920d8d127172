import { describe, expect, it, vi } from "vitest";
import type { GlobalShortcutApi, ShortcutEvent } from "../../../src/bridge/shell_api";
import { HotkeyRegistrar, type HotkeyBinding } from "../../../src/hotkeys/hotkey_registrar";
import { hotkeyFailureText, registrationRetryDelays, startRegistrationCycle } from "../../../src/hotkeys/registration_cycle";

// The shell's shortcut facility as a table of grabs, with refusals and unconfirmed grabs on demand.
function fakeFacility() {
  const grabs = new Map<string, (e: ShortcutEvent) => void>();
  const log: string[] = [];
  const f = {
    grabs,
    log,
    refuse: new Map<string, string>(),
    unconfirmed: new Set<string>(),
    gate: null as null | Promise<void>,
    api: {
      async register(shortcut, handler) {
        log.push(`register ${shortcut}`);
        if (f.gate) await f.gate;
        const refusal = f.refuse.get(shortcut);
        if (refusal !== undefined) throw refusal;
        grabs.set(shortcut, handler);
      },
      async unregister(shortcut) {
        log.push(`unregister ${shortcut}`);
        if (!grabs.delete(shortcut)) throw new Error(`The shortcut ${shortcut} is not registered.`);
      },
      async isRegistered(shortcut) {
        return grabs.has(shortcut) && !f.unconfirmed.has(shortcut);
      },
    } as GlobalShortcutApi,
  };
  return f;
}

const both: HotkeyBinding[] = [
  { role: "dictation", shortcut: "CommandOrControl+Shift+Space" },
  { role: "pasteLast", shortcut: "CommandOrControl+Shift+V" },
];
const noop = () => {};

describe("HotkeyRegistrar", () => {
  it("registers, verifies and delivers events to the handler", async () => {
    const f = fakeFacility();
    const r = new HotkeyRegistrar(f.api);
    const events: string[] = [];
    const result = await r.update(both, (e) => events.push(e.state));
    expect(result).toEqual({ registered: both, failures: [], stale: false });
    f.grabs.get("CommandOrControl+Shift+Space")?.({ shortcut: "CommandOrControl+Shift+Space", id: 1, state: "Pressed" });
    expect(events).toEqual(["Pressed"]);
  });

  it.each([
    ["a refusal keeps the facility's text", (f: ReturnType<typeof fakeFacility>) => f.refuse.set("CommandOrControl+Shift+V", "The shortcut is already in use by another application."), "The shortcut is already in use by another application."],
    ["a blank refusal gets the fixed text", (f: ReturnType<typeof fakeFacility>) => f.refuse.set("CommandOrControl+Shift+V", " "), "Unable to register this global shortcut."],
    ["an unconfirmed grab is undone", (f: ReturnType<typeof fakeFacility>) => f.unconfirmed.add("CommandOrControl+Shift+V"), "The operating system did not confirm the shortcut registration."],
  ])("%s", async (_name, arrange, message) => {
    const f = fakeFacility();
    arrange(f);
    const result = await new HotkeyRegistrar(f.api).update(both, noop);
    expect(result.registered).toEqual([both[0]]);
    expect(result.failures).toEqual([{ ...both[1], message }]);
    expect([...f.grabs.keys()]).toEqual(["CommandOrControl+Shift+Space"]);
  });

  it("drops blank and repeated shortcuts", async () => {
    const f = fakeFacility();
    const result = await new HotkeyRegistrar(f.api).update(
      [{ role: "dictation", shortcut: " Alt+D " }, { role: "pasteLast", shortcut: "Alt+D" }, { role: "pasteLast", shortcut: "" }],
      noop,
    );
    expect(result.registered).toEqual([{ role: "dictation", shortcut: "Alt+D" }]);
  });

  it("keeps only the second of two quick updates", async () => {
    const f = fakeFacility();
    let open!: () => void;
    f.gate = new Promise((resolve) => (open = resolve));
    const r = new HotkeyRegistrar(f.api);
    const first = r.update([{ role: "dictation", shortcut: "Alt+1" }], noop);
    const second = r.update([{ role: "dictation", shortcut: "Alt+2" }], noop);
    f.gate = null;
    open();
    expect(await first).toEqual({ registered: [], failures: [], stale: true });
    expect((await second).registered).toEqual([{ role: "dictation", shortcut: "Alt+2" }]);
    expect([...f.grabs.keys()]).toEqual(["Alt+2"]);
  });

  it("probes without touching an owned shortcut, and releases what it tried", async () => {
    const f = fakeFacility();
    const r = new HotkeyRegistrar(f.api);
    await r.update(both, noop);
    f.log.length = 0;
    expect(await r.probe("CommandOrControl+Shift+Space")).toEqual({ ok: true });
    expect(f.log).toEqual([]);
    expect(await r.probe("Alt+K")).toEqual({ ok: true });
    f.unconfirmed.add("Alt+J");
    expect(await r.probe("Alt+J")).toEqual({ ok: false, message: "The operating system did not confirm the shortcut registration." });
    f.refuse.set("Alt+L", "taken");
    expect(await r.probe("Alt+L")).toEqual({ ok: false, message: "taken" });
    expect(await r.probe("  ")).toEqual({ ok: false, message: "Record a shortcut first." });
    expect([...f.grabs.keys()].sort()).toEqual(["CommandOrControl+Shift+Space", "CommandOrControl+Shift+V"]);
  });

  it("releases everything on dispose", async () => {
    const f = fakeFacility();
    const r = new HotkeyRegistrar(f.api);
    await r.update(both, noop);
    await r.dispose();
    expect(f.grabs.size).toBe(0);
  });
});

describe("the registration cycle", () => {
  function cycle(f: ReturnType<typeof fakeFacility>, change: Partial<Parameters<typeof startRegistrationCycle>[0]> = {}) {
    const seen = { status: "Not registered", main: "", failures: [] as unknown[], focus: [] as Array<() => void> };
    const cancel = startRegistrationCycle({
      desktop: true,
      onboardingCompleted: true,
      dictation: "CommandOrControl+Shift+Space",
      pasteLast: "CommandOrControl+Shift+V",
      registrar: new HotkeyRegistrar(f.api),
      handler: noop,
      setHotkeyStatus: (s) => (seen.status = s),
      setFailures: (list) => (seen.failures = list),
      setMainStatus: (update) => (seen.main = update(seen.main)),
      setTimer: (run, ms) => setTimeout(run, ms),
      clearTimer: (t) => clearTimeout(t as ReturnType<typeof setTimeout>),
      onFocus: (listener) => {
        seen.focus.push(listener);
        return () => seen.focus.splice(seen.focus.indexOf(listener), 1);
      },
      ...change,
    });
    return { seen, cancel };
  }

  it.each([
    [{ desktop: false }, "Web preview only"],
    [{ onboardingCompleted: false }, "Complete setup to enable hotkeys"],
    [{ dictation: "", pasteLast: " " }, "No hotkeys configured"],
  ])("%j shows %j", async (change, status) => {
    const f = fakeFacility();
    const { seen } = cycle(f, change);
    await vi.waitFor(() => expect(seen.status).toBe(status));
    expect(f.grabs.size).toBe(0);
  });

  it("reports ready and clears an old hotkey notice", async () => {
    const f = fakeFacility();
    const { seen } = cycle(f);
    seen.main = "Paste Last hotkey X is unavailable. Dictation remains ready.";
    await vi.waitFor(() => expect(seen.status).toBe("CommandOrControl+Shift+Space ready"));
    expect(seen.main).toBe("");
  });

  it("keeps dictation ready when only the paste shortcut fails", async () => {
    const f = fakeFacility();
    f.refuse.set("CommandOrControl+Shift+V", "taken");
    const { seen, cancel } = cycle(f);
    await vi.waitFor(() => expect(seen.status).toBe("CommandOrControl+Shift+Space ready · Paste Last unavailable"));
    expect(seen.main).toBe("Paste Last hotkey CommandOrControl+Shift+V is unavailable. Dictation remains ready.");
    cancel();
  });

  it("tries a failing shortcut again five times at 2, 5, 15, 30 and 60 s, then on focus", async () => {
    vi.useFakeTimers();
    try {
      const f = fakeFacility();
      f.refuse.set("CommandOrControl+Shift+Space", "taken");
      const { seen, cancel } = cycle(f);
      const attempts = () => f.log.filter((l) => l === "register CommandOrControl+Shift+Space").length;
      await vi.advanceTimersByTimeAsync(0);
      expect(seen.status).toBe("Dictation hotkey unavailable");
      const at: number[] = [];
      for (let second = 1; second <= 200; second++) {
        const before = attempts();
        await vi.advanceTimersByTimeAsync(1_000);
        if (attempts() > before) at.push(second);
      }
      expect(at).toEqual([2, 7, 22, 52, 112]);
      expect(registrationRetryDelays).toEqual([2_000, 5_000, 15_000, 30_000, 60_000]);
      seen.focus[0]?.();
      await vi.advanceTimersByTimeAsync(0);
      expect(attempts()).toBe(7);
      cancel();
      expect(seen.focus).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("reports a failure of the whole attempt for every binding", async () => {
    const f = fakeFacility();
    const { seen, cancel } = cycle(f, { registrar: { update: () => Promise.reject(new Error("")) } });
    await vi.waitFor(() => expect(seen.status).toBe("Hotkey registration failed"));
    expect(seen.main).toBe("Unable to register global hotkeys.");
    expect(seen.failures).toHaveLength(2);
    cancel();
  });
});

describe("the failure banner's text", () => {
  it.each([
    [[{ role: "pasteLast", shortcut: "CommandOrControl+Shift+V", message: "" }, { role: "dictation", shortcut: "CommandOrControl+Shift+Space", message: "taken" }], "Dictation hotkey Cmd/Ctrl+Shift+Space could not be reserved. taken"],
    [[{ role: "pasteLast", shortcut: "CommandOrControl+Shift+V", message: "" }], "Paste Last hotkey Cmd/Ctrl+Shift+V could not be reserved — dictation remains ready."],
    [[], "A global hotkey is unavailable."],
  ] as const)("%j", (failures, text) => expect(hotkeyFailureText([...failures])).toBe(text));
});
