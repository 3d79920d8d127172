import { afterEach, describe, expect, it, vi } from "vitest";
import { listenEvent, type EventEnvelope } from "../../src/bridge/native_bridge";

type Callback = (envelope: EventEnvelope) => void;

// The shell's side of a window: its listener registry (as its user script keeps it) and a bridge
// whose answer to "event:listen" the test decides. `announced` is what the shell sends a new
// listener before it answers, as it does with an update found before the page listened.
function shellWindow(label: string, answer: { refuse?: string; announced?: unknown } = {}) {
  const listeners = new Map<string, Set<Callback>>();
  const deliver = (event: string, payload: unknown) => {
    for (const callback of [...(listeners.get(event) ?? [])]) callback({ event, id: 1, payload });
  };
  const postMessage = vi.fn(async (message: string) => {
    const { cmd, args } = JSON.parse(message) as { cmd: string; args: { event: string } };
    if (cmd !== "event:listen") throw new Error(`unexpected ${cmd}`);
    if (answer.refuse) return JSON.stringify({ ok: false, error: answer.refuse });
    if (answer.announced !== undefined) deliver(args.event, answer.announced);
    return JSON.stringify({ ok: true, value: null });
  });
  vi.stubGlobal("window", {
    __parlune_window: label,
    __parlune_listen: (event: string, callback: Callback) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(callback);
      return () => listeners.get(event)!.delete(callback);
    },
    webkit: { messageHandlers: { parlune: { postMessage } } },
  });
  return { deliver, postMessage };
}

afterEach(() => vi.unstubAllGlobals());

describe("listening for shell events", () => {
  const event = "parlune://update-available";

  it("hears what the shell sends while it allows the listener, then later events, until unsubscribed", async () => {
    const shell = shellWindow("main", { announced: { version: "1.2.3" } });
    const heard: unknown[] = [];
    const unsubscribe = await listenEvent(event, (e) => heard.push(e.payload));
    shell.deliver(event, { version: "1.2.4" });
    unsubscribe();
    shell.deliver(event, { version: "1.2.5" });
    expect(heard).toEqual([{ version: "1.2.3" }, { version: "1.2.4" }]);
    expect(shell.postMessage).toHaveBeenCalledTimes(1);
  });

  it("hears nothing once the shell refuses, and fails with the shell's text", async () => {
    const shell = shellWindow("main", { refuse: "event:listen not allowed for the window main." });
    const heard: unknown[] = [];
    await expect(listenEvent(event, (e) => heard.push(e.payload))).rejects.toBe("event:listen not allowed for the window main.");
    shell.deliver(event, { version: "1.2.4" });
    expect(heard).toEqual([]);
  });

  it.each([
    ["this window", "main", [{ version: "1.2.3" }]],
    ["another window", "companion", []],
  ])("with a target of %s", async (_name, target, wanted) => {
    const shell = shellWindow("main");
    const heard: unknown[] = [];
    await listenEvent(event, (e) => heard.push(e.payload), target);
    shell.deliver(event, { version: "1.2.3" });
    expect(heard).toEqual(wanted);
  });
});
