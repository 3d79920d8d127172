import { describe, expect, it, vi } from "vitest";
import { CompanionDelivery, type CompanionWindowOps } from "../../src/companion/companion_delivery";
import {
  chooseCompanionPosition,
  clampIntoWorkArea,
  intersects,
  overlapsWorkArea,
  placeCompanionWindow,
  snapToWorkAreaEdge,
  topRightOfWorkArea,
  type Area,
  type MainWindowPlace,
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

function fakeShell(main: () => MainWindowPlace | null = () => null, saved: () => { x: number; y: number } | null = () => null) {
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
    mainWindow: async () => main(),
  };
  const emitted: string[] = [];
  const delivery = new CompanionDelivery({
    isDesktop: () => true,
    findWindow: async () => win,
    emit: async (s) => void emitted.push(s.title),
    savedPosition: saved,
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

  it("places again when the wizard gives way to the shell's top bar, but never over a dragged place", async () => {
    // The main window fills the work area, so only its top bar can be kept clear.
    const frame: Area = { x: 0, y: 40, width: 1920, height: 1040 };
    let topBar: Area = { ...frame, height: 40 };
    const shell = fakeShell(() => ({ frame, topBar }));
    await shell.delivery.placeAgain();
    expect(shell.log).toEqual([]);
    await shell.delivery.push(snap("idle"));
    topBar = { ...frame, height: 160 };
    await shell.delivery.placeAgain();
    const moves = shell.log.filter((l) => l.startsWith("move")).map((l) => l.slice(5).split(",").map(Number));
    expect(moves).toHaveLength(2);
    const [x, y] = moves[1];
    expect(intersects({ x, y }, card, topBar)).toBe(false);

    const dragged = fakeShell(() => ({ frame, topBar }), () => ({ x: 100, y: 500 }));
    await dragged.delivery.push(snap("idle"));
    await dragged.delivery.placeAgain();
    expect(dragged.log.filter((l) => l.startsWith("move"))).toEqual(["move 100,500"]);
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

  it("reports a refused snapshot once and sends the next one, even when it shows the same", async () => {
    const answers = [false, false, true, false];
    const sent: string[] = [];
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const delivery = new CompanionDelivery({
      isDesktop: () => true,
      findWindow: async () => ({ show: async () => {}, hide: async () => {}, outerSize: async () => card, setPosition: async () => {}, workAreas: async () => [left], primaryWorkArea: async () => left }),
      emit: async (s) => {
        sent.push(s.title);
        if (!answers.shift()) throw "The command message is not a JSON object with a command name.";
      },
      savedPosition: () => null,
    });
    for (const phase of ["complete", "complete", "complete", "idle"]) await delivery.push(snap(phase)).catch(() => {});
    expect(sent).toEqual(["Transcript ready", "Transcript ready", "Transcript ready", "Standing by"]);
    expect(warn.mock.calls).toEqual([
      ["[companion] snapshot not delivered: The command message is not a JSON object with a command name."],
      ["[companion] snapshot not delivered: The command message is not a JSON object with a command name."],
    ]);
    warn.mockRestore();
  });

  it("sends the last snapshot again when the overlay's page starts listening, and nothing before the first", async () => {
    const shell = fakeShell();
    await shell.delivery.overlayReady();
    expect(shell.emitted).toEqual([]);
    await shell.delivery.sync(snap("idle"), false);
    await shell.delivery.push(snap("recording"));
    await shell.delivery.overlayReady();
    expect(shell.emitted).toEqual(["Standing by", "Listening", "Listening"]);
    // Switched off: the overlay is hidden, and a reloaded page gets nothing it would show.
    const off = fakeShell();
    await off.delivery.sync({ ...snap("idle"), enabled: false }, false);
    await off.delivery.overlayReady();
    expect(off.emitted).toEqual([]);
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
      overlayReady: () => calls.push("ready"),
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
  it("routes the other four", () => {
    const r = record();
    handleCompanionRequest("companion-hide-requested", null, r.actions);
    handleCompanionRequest("companion-open-settings", {}, r.actions);
    handleCompanionRequest("companion-show-main", { payload: null }, r.actions);
    handleCompanionRequest("companion-ready", {}, r.actions);
    expect(r.calls).toEqual(["hide", "settings", "main", "ready"]);
  });
});

describe("first placement beside a shown main window", () => {
  // Screens in physical pixels with a 28-logical-px panel at the top; the card at the screen's
  // scale; the main window at its default size (1240 x 820 logical, plus a 40 px title bar),
  // shrunk to the work area, with its 40 px title bar and a 150 px top bar.
  const screens: Array<[number, number]> = [[1280, 720], [1366, 768], [1440, 900], [1920, 1080], [2560, 1440], [3840, 2160]];
  const scales = [1, 2];
  type MainAt = (area: Area, width: number, height: number) => { x: number; y: number };
  const positions: Array<[string, MainAt]> = [
    ["centred", (a, w, h) => ({ x: a.x + (a.width - w) / 2, y: a.y + (a.height - h) / 2 })],
    ["top left", (a) => ({ x: a.x, y: a.y })],
    ["top right", (a, w) => ({ x: a.x + a.width - w, y: a.y })],
    ["bottom right", (a, w, h) => ({ x: a.x + a.width - w, y: a.y + a.height - h })],
    ["left half", (a) => ({ x: a.x, y: a.y })],
    ["right half", (a) => ({ x: a.x + a.width / 2, y: a.y })],
    ["maximised", (a) => ({ x: a.x, y: a.y })],
    ["small, far left", (a) => ({ x: a.x + 40, y: a.y + 200 })],
  ];

  function mainWindowOn(area: Area, scale: number, where: string, at: MainAt) {
    let width = Math.min(1240 * scale, area.width);
    let height = Math.min(860 * scale, area.height);
    if (where === "maximised") [width, height] = [area.width, area.height];
    if (where.endsWith("half")) [width, height] = [area.width / 2, area.height];
    if (where.startsWith("small")) [width, height] = [Math.min(700 * scale, area.width / 2), Math.min(500 * scale, area.height / 2)];
    const { x, y } = at(area, width, height);
    return { frame: { x, y, width, height }, topBar: { x, y, width, height: 190 * scale } };
  }

  // Whether some place of the rule keeps clear of the obstacle: every place on a 4 px grid, with
  // both ends of each range.
  function someClear(area: Area, size: { width: number; height: number }, obstacle: Area): boolean {
    const lo = clampIntoWorkArea({ x: -Infinity, y: -Infinity }, size, area, 24);
    const hi = clampIntoWorkArea({ x: Infinity, y: Infinity }, size, area, 24);
    const steps = (a: number, b: number) => [...Array.from({ length: Math.floor((b - a) / 4) + 1 }, (_, i) => a + 4 * i), b];
    const ys = steps(lo.y, hi.y);
    return steps(lo.x, hi.x).some((x) => ys.some((y) => !intersects({ x, y }, size, obstacle)));
  }

  const rows = screens.flatMap(([w, h]) =>
    scales.flatMap((scale) => positions.map(([where, at]) => [`${w}x${h} at scale ${scale}, main window ${where}`, w, h, scale, where, at] as const)),
  );

  it.each(rows)("%s", (_n, w, h, scale, where, at) => {
    const area: Area = { x: 0, y: 28 * scale, width: w, height: h - 28 * scale };
    const size = { width: 300 * scale, height: 104 * scale };
    const main = mainWindowOn(area, scale, where, at);
    const chosen = chooseCompanionPosition(null, size, [area], area, main);
    expect(chosen).not.toBeNull();
    if (!chosen) return;
    expect(clampIntoWorkArea(chosen, size, area, 24)).toEqual(chosen);
    const corner = topRightOfWorkArea(area, size);
    if (!intersects(corner, size, main.frame)) expect(chosen).toEqual(corner);
    if (intersects(chosen, size, main.frame)) expect(someClear(area, size, main.frame)).toBe(false);
    if (intersects(chosen, size, main.topBar)) expect(someClear(area, size, main.topBar)).toBe(false);
  });

  const area1440: Area = { x: 0, y: 28, width: 1440, height: 872 };
  const mainCentred = { frame: { x: 100, y: 54, width: 1240, height: 820 }, topBar: { x: 100, y: 54, width: 1240, height: 190 } };
  it.each<[string, { x: number; y: number } | null, Area, MainWindowPlace | null, { x: number; y: number }]>([
    ["nothing in the way keeps the top right", null, area1440, null, { x: 1116, y: 52 }],
    ["a wide main window: just below its top bar, at the right", null, area1440, mainCentred, { x: 1116, y: 244 + 24 }],
    [
      "room at the left of the main window: beside it",
      null,
      { x: 0, y: 0, width: 1920, height: 1080 },
      { frame: { x: 500, y: 100, width: 1240, height: 860 }, topBar: { x: 500, y: 100, width: 1240, height: 190 } },
      { x: 176, y: 24 },
    ],
    ["a dragged place is kept, even over the main window", { x: 1100, y: 60 }, area1440, mainCentred, { x: 1100, y: 60 }],
  ])("%s", (_n, saved, area, main, expected) =>
    expect(chooseCompanionPosition(saved, card, [area], area, main)).toEqual(expected),
  );

  it("asks for the main window only when the default place is used", async () => {
    let asked = 0;
    const host = (moves: number[][]) => ({
      outerSize: async () => card,
      setPosition: async (x: number, y: number) => void moves.push([x, y]),
      workAreas: async () => [area1440],
      primaryWorkArea: async () => area1440,
      mainWindow: async () => (asked++, mainCentred),
    });
    const moves: number[][] = [];
    await placeCompanionWindow(host(moves), { x: 200, y: 300 });
    await placeCompanionWindow(host(moves), null);
    expect(moves).toEqual([[200, 300], [1116, 268]]);
    expect(asked).toBe(1);
  });
});
