// Every snapshot the main page can send to the overlay, posted as the page posts it and read by the
// native half's own bridge reader (a tool of the build: PARLUNE_BRIDGE_READER_TOOL, set by ctest).
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emitCompanionState } from "../../src/companion/companion_shell";
import { buildCompanionSnapshot, restingSnapshotInput, type CompanionSnapshot, type CompanionSnapshotInput } from "../../src/companion/companion_snapshot";
import { displayLocales, loadTextsFor } from "../../src/texts/display_languages";

// Node's own modules, typed here: the page's type settings know only the browser.
type ExecFileSync = (file: string, options: { input: string; encoding: "utf8" }) => string;
const childProcess = "node:child_process";
const { execFileSync } = (await import(childProcess)) as { execFileSync: ExecFileSync };
const tool = (globalThis as unknown as { process: { env: Record<string, string | undefined> } }).process.env.PARLUNE_BRIDGE_READER_TOOL;

const base: CompanionSnapshotInput = restingSnapshotInput;
const phases = ["idle", "recording", "processing", "complete", "blocked", "error"];

// A text of `length` code points with an emoji at code point `at` (and a CJK ideograph of plane 2
// right after it, so the cut meets both orders of surrogates).
const astralAt = (length: number, at: number) => Array.from({ length }, (_, i) => (i === at ? "😀" : i === at + 1 ? "𠀋" : "w")).join("");

async function everySnapshot(): Promise<CompanionSnapshot[]> {
  const inputs: CompanionSnapshotInput[] = [];
  for (const locale of displayLocales) {
    const copy = (await loadTextsFor(locale)).companion;
    for (const phase of phases) {
      for (const displayMode of ["card", "pet"] as const) {
        for (const [selectedMode, activeEngine, nimbraLocked] of [["local", "local", false], ["nimbra", "nimbra", false], ["nimbra", "local", true]] as const) {
          inputs.push({ ...base, copy, phase, displayMode, selectedMode, activeEngine, nimbraLocked, liveText: "Hallo 👋 Welt", statusMessage: "Fehler 🙈." });
        }
      }
    }
  }
  // Astral characters at and around every cut: the preview, the error detail, the card's message.
  for (let at = 100; at < 125; at++) inputs.push({ ...base, phase: "complete", liveText: astralAt(200, at), pasteOutcome: "pasted" });
  for (let at = 55; at < 75; at++) {
    inputs.push({ ...base, phase: "error", statusMessage: astralAt(120, at) });
    inputs.push({ ...base, phase: "processing", statusMessage: `${astralAt(at, at - 2)}. Then more.` });
  }
  inputs.push({ ...base, avatar: "custom", customAvatarDataUrl: "data:image/png;base64,AAAA", customAvatarName: "ich 🐶.png", phase: "recording", recordingStartedAt: 1_700_000_000_000 });
  return inputs.map(buildCompanionSnapshot);
}

// The page's bridge as the shell installs it, keeping the posted texts.
const posted: string[] = [];
const globals = globalThis as unknown as { window?: unknown };
beforeAll(() => {
  globals.window = {
    webkit: { messageHandlers: { parlune: { postMessage: async (text: string) => (posted.push(text), '{"ok":true,"value":null}') } } },
  };
});
afterAll(() => {
  delete globals.window;
});

function readNatively(messages: string[]): string[] {
  return execFileSync(tool as string, { input: messages.join("\n") + "\n", encoding: "utf8" }).trimEnd().split("\n");
}

describe.skipIf(!tool)("snapshots through the native bridge reader", () => {
  it("every snapshot the companion can send is read", async () => {
    const snapshots = await everySnapshot();
    posted.length = 0;
    for (const s of snapshots) await emitCompanionState(s);
    expect(posted).toHaveLength(snapshots.length);
    const answers = readNatively(posted);
    const refused = answers.flatMap((answer, i) => (answer === "ok" ? [] : [`${answer}: ${posted[i]}`]));
    expect(refused).toEqual([]);
  });

  it("the reader refuses a text cut inside a surrogate pair", () => {
    const [answer] = readNatively([JSON.stringify({ cmd: "event:emit_to", args: { target: "companion", payload: { title: "😀".slice(0, 1) } } })]);
    expect(answer).toMatch(/^refused /);
  });
});
