import { describe, expect, it } from "vitest";
import { CompanionDelivery, type CompanionWindowOps } from "../../src/companion/companion_delivery";
import {
  chooseCompanionPosition,
  clampIntoWorkArea,
  overlapsWorkArea,
  placeCompanionWindow,
  snapToWorkAreaEdge,
  topRightOfWorkArea,
  type Area,
} from "../../src/companion/companion_placement";
import { handleCompanionRequest, type CompanionRequestActions } from "../../src/companion/companion_requests";
import { buildCompanionSnapshot } from "../../src/companion/companion_snapshot";

// Two monitors side by side: a 1920x1080 one with a 40 px panel at the top, and a 2x-scaled
// 3840x2160 one to its right (physical pixels throughout).
const left: Area = { x: 0, y: 40, width: 1920, height: 1040 };
const right: Area = { x: 1920, y: 0, width: 3840, height: 2112 };
const card = { width: 300, height: 104 };
const hiDpiCard = { width: 600, height: 208 };

describe("placement functions", () => {
  it.each<[string, { x: number; y: number }, { width: number; height: number }, Area, boolean]>([
    ["inside", { x: 100, y: 100 }, card, left, true],
    ["32 px left over at the right edge", { x: 1888, y: 100 }, card, left, true],
    ["31 px left over", { x: 1889, y: 100 }, card, left, false],
    ["above the panel", { x: 100, y: -100 }, card, left, false],
    ["unplugged monitor far away", { x: 9000, y: 100 }, card, left, false],
    ["a window smaller than 32 px needs only its size", { x: 1900, y: 100 }, { width: 20, height: 20 }, left, true],
  ])("overlapsWorkArea: %s", (_n, p, size, area, expected) => expect(overlapsWorkArea(p, size, area)).toBe(expected));

  it.each<[string, { x: number; y: number }, { width: number; height: number }, Area, { x: number; y: number }]>([
    ["40 px over the right edge is pulled 16 px inside", { x: 1880, y: 500 }, card, left, { x: 1604, y: 500 }],
    ["above the top goes 16 px below it", { x: 10, y: 0 }, card, left, { x: 16, y: 56 }],
    ["inside stays", { x: 500, y: 500 }, card, left, { x: 500, y: 500 }],
    ["on the scaled monitor", { x: 5700, y: 2000 }, hiDpiCard, right, { x: 5144, y: 1888 }],
    ["area narrower than the window", { x: 50, y: 50 }, { width: 400, height: 50 }, { x: 0, y: 0, width: 300, height: 500 }, { x: 0, y: 50 }],
  ])("clampIntoWorkArea: %s", (_n, p, size, area, expected) => expect(clampIntoWorkArea(p, size, area)).toEqual(expected));

  it.each<[string, Area, { width: number; height: number }, { x: number; y: number }]>([
    ["below the top panel", left, card, { x: 1596, y: 64 }],
    ["scaled monitor", right, hiDpiCard, { x: 5136, y: 24 }],
    ["tiny area keeps the corner", { x: 10, y: 10, width: 100, height: 50 }, card, { x: 10, y: 10 }],
  ])("topRightOfWorkArea: %s", (_n, area, size, expected) => expect(topRightOfWorkArea(area, size)).toEqual(expected));

  it.each<[string, { x: number; y: number }, { x: number; y: number } | null]>([
    ["30 px from the right edge snaps flush", { x: 1590, y: 500 }, { x: 1620, y: 500 }],
    ["30 px from the left, 100 below the top: x only", { x: 30, y: 140 }, { x: 0, y: 140 }],
    ["50 px from every edge stays", { x: 50, y: 90 }, null],
    ["near the bottom", { x: 700, y: 990 }, { x: 700, y: 976 }],
    ["snap on one axis pulls the other inside", { x: 20, y: -300 }, { x: 0, y: 40 }],
    ["corner", { x: 1600, y: 60 }, { x: 1620, y: 40 }],
  ])("snapToWorkAreaEdge: %s", (_n, p, expected) => expect(snapToWorkAreaEdge(p, card, left)).toEqual(expected));
});

describe("first placement", () => {
  it.each<[string, { x: number; y: number } | null, Area[], Area | null, { x: number; y: number } | null]>([
    ["saved spot on the second monitor", { x: 3000, y: 300 }, [left, right], left, { x: 3000, y: 300 }],
    ["saved spot on an unplugged monitor goes top right of the primary", { x: 9000, y: 300 }, [left, right], left, { x: 1596, y: 64 }],
    ["no monitors listed keeps the saved spot", { x: 9000, y: 300 }, [], null, { x: 9000, y: 300 }],
    ["nothing saved", null, [left, right], right, { x: 5436, y: 24 }],
    ["nothing saved, no primary: stays", null, [], null, null],
  ])("%s", (_n, saved, areas, primary, expected) => expect(chooseCompanionPosition(saved, card, areas, primary)).toEqual(expected));

  it("treats a failing monitor list as no monitors", async () => {
    const moves: number[][] = [];
    await placeCompanionWindow(
      {
        outerSize: async () => card,
        setPosition: async (x, y) => void moves.push([x, y]),
        workAreas: () => Promise.reject(new Error("no display")),
        primaryWorkArea: async () => left,
      },
      { x: 7, y: 8 },
    );
    expect(moves).toEqual([[7, 8]]);
  });
});

function fakeShell() {
  const log: string[] = [];
  const gates: Array<() => void> = [];
  let hold = false;
  const step = (what: string) => {
    log.push(what);
    return hold ? new Promise<void>((r) => gates.push(r)) : Promise.resolve();
  };
  const win: CompanionWindowOps = {
    show: () => step("show"),
    hide: () => step("hide"),
    outerSize: async () => card,
    setPosition: async (x, y) => void log.push(`move ${x},${y}`),
    workAreas: async () => [left],
    primaryWorkArea: async () => left,
  };
  const emitted: string[] = [];
  const delivery = new CompanionDelivery({
    isDesktop: () => true,
    findWindow: async () => win,
    emit: async (s) => void emitted.push(s.title),
    savedPosition: () => null,
  });
  return { delivery, log, emitted, holdShows: (h: boolean) => (hold = h), release: () => gates.splice(0).forEach((g) => g()) };
}

const snap = (phase: string, extra = {}) =>
  buildCompanionSnapshot({ enabled: true, displayMode: "pet", avatar: "dog", phase, hotkey: "Ctrl+Space", liveText: "", statusMessage: "", pasteStatus: "", language: "en", ...extra });

describe("CompanionDelivery", () => {
  it("places once, shows and sends; an unchanged snapshot sends nothing more", async () => {
    const shell = fakeShell();
    await shell.delivery.push(snap("recording"));
    await shell.delivery.sync(snap("recording"), false);
    await shell.delivery.push(snap("recording", { pasteStatus: "Pasting..." }));
    await shell.delivery.push(snap("processing"));
    expect(shell.log.filter((l) => l.startsWith("move"))).toEqual(["move 1596,64"]);
    expect(shell.emitted).toEqual(["Listening", "Transcribing"]);
  });

  it("lets only the later of two quick pushes reach the overlay", async () => {
    const shell = fakeShell();
    await shell.delivery.push(snap("idle"));
    shell.holdShows(true);
    const first = shell.delivery.push(snap("recording"));
    await new Promise((r) => setTimeout(r, 0));
    const second = shell.delivery.push(snap("processing"));
    await new Promise((r) => setTimeout(r, 0));
    shell.release();
    await new Promise((r) => setTimeout(r, 0));
    shell.release();
    await Promise.all([first, second]);
    expect(shell.emitted).toEqual(["Standing by", "Transcribing"]);
  });

  it("hides when switched off or hidden until the next dictation", async () => {
    const shell = fakeShell();
    await shell.delivery.sync({ ...snap("idle"), enabled: false }, false);
    await shell.delivery.sync(snap("idle"), true);
    expect(shell.log).toEqual(["hide", "hide"]);
    expect(shell.emitted).toEqual([]);
  });

  it("reports a failure of sync and show with its text or the fallback", async () => {
    const failing = new CompanionDelivery({
      isDesktop: () => true,
      findWindow: async () => ({ ...({} as CompanionWindowOps), outerSize: () => Promise.reject(undefined) }),
      emit: async () => {},
      savedPosition: () => null,
    });
    expect(await failing.sync(snap("idle"), false)).toBe("Unable to sync floating companion.");
    expect(await failing.show(snap("idle"))).toBe("Unable to show floating companion.");
    const missing = new CompanionDelivery({ isDesktop: () => true, findWindow: async () => null, emit: async () => {}, savedPosition: () => null });
    expect(await missing.show(snap("idle"))).toBe("Floating companion window is unavailable.");
  });

  it("does nothing in the web preview", async () => {
    let asked = false;
    const preview = new CompanionDelivery({ isDesktop: () => false, findWindow: async () => ((asked = true), null), emit: async () => {}, savedPosition: () => null });
    await preview.push(snap("idle"));
    expect(await preview.show(snap("idle"))).toBe("");
    expect(asked).toBe(false);
  });
});

describe("the overlay's requests", () => {
  const record = () => {
    const calls: unknown[] = [];
    const actions: CompanionRequestActions = {
      hideUntilNextDictation: () => calls.push("hide"),
      openSettings: () => calls.push("settings"),
      showMain: () => calls.push("main"),
      savePosition: (p) => calls.push(p),
    };
    return { calls, actions };
  };
  it.each<[unknown, unknown[]]>([
    [{ payload: { x: 10.4, y: 20.6 } }, [{ x: 10, y: 21 }]],
    [{ x: 1, y: 2 }, [{ x: 1, y: 2 }]],
    [{ payload: { x: 1 } }, []],
    [{ payload: { x: Infinity, y: 2 } }, []],
    [{ payload: { x: "1", y: 2 } }, []],
    [null, []],
  ])("position %j", (event, expected) => {
    const r = record();
    handleCompanionRequest("companion-position-changed", event, r.actions);
    expect(r.calls).toEqual(expected);
  });
  it("routes the other three", () => {
    const r = record();
    handleCompanionRequest("companion-hide-requested", null, r.actions);
    handleCompanionRequest("companion-open-settings", {}, r.actions);
    handleCompanionRequest("companion-show-main", { payload: null }, r.actions);
    expect(r.calls).toEqual(["hide", "settings", "main"]);
  });
});
