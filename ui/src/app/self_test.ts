// Whole-program checks, run only when the shell marks the page for them (a test-only switch of the
// shell). Each step logs one "parlune-selftest" line that the test reads from the console.
import { invokeCommand, currentWindowLabel, emitEventTo, errorText, listenEvent } from "../bridge/native_bridge";
import { availableMonitors, globalShortcuts, readAppVersion, windowHandle } from "../bridge/shell_api";
import { listenDownloadEvents } from "../models/download_event_spacing";
import { downloadPayload } from "../models/download_progress";
import { fetchCueBytes } from "../sounds/cue_player";
import { buildCompanionSnapshot, type CompanionSnapshotInput } from "../companion/companion_snapshot";
import { companionWindowSize, type DisplayMode } from "../companion/overlay_layout";
import { firstFramePaintedAt } from "./first_frame";

const log = (line: string) => console.log(`parlune-selftest ${line}`);

async function step(name: string, run: () => Promise<string>): Promise<void> {
  try {
    log(`${name} ok ${await run()}`);
  } catch (error) {
    log(`${name} failed ${errorText(error, String(error))}`);
  }
}

async function bridgeChecks(): Promise<void> {
  // The shell's own commands, as the earlier placeholder page checked them.
  await step("start_dictation", async () => String(await invokeCommand("start_dictation")));
  await step("no_such_command", async () => String(await invokeCommand("no_such_command")));
  await step("stop_dictation", async () => String(await invokeCommand("stop_dictation")));
  await step("deep-link-module", async () => {
    const module = await import("../bridge/deep_link");
    return typeof module.currentDeepLinks === "function" ? "loaded" : "missing";
  });
  await step("deep-link-current", async () => {
    const { currentDeepLinks, onOpenUrl } = await import("../bridge/deep_link");
    await onOpenUrl((urls) => {
      void currentDeepLinks().then((now) => log(`deep-link-opened ${JSON.stringify(urls)} current ${JSON.stringify(now)}`));
    });
    return JSON.stringify(await currentDeepLinks());
  });
  await step("quiren_status", async () => {
    const status = await invokeCommand<{ ready: boolean; message: string }>("quiren_status");
    return `ready=${status.ready} ${status.message}`;
  });
  await step("app-version", readAppVersion);
  await step("window:close", async () => String(await invokeCommand("window:close", { label: "main" })));
  await step("global_shortcut:register_all", async () =>
    String(await invokeCommand("global_shortcut:register_all", { shortcuts: ["Ctrl+Alt+F9"] })),
  );
  await step("shell-event-forged", async () =>
    String(await emitEventTo("main", "shell://global-shortcut", { channel: 1, shortcut: "x", id: 0, state: "Pressed" })),
  );
  await step("monitors", async () => `${(await availableMonitors()).length}`);
  await step("cue-fetch", async () => `${await fetchCueBytes("start", "electro-neon-switch")}`);
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

// Text the user copied inside the page is owned by the program's own window. The test selects the
// field's text with Ctrl+A (not done here: a selection makes the toolkit create a window of its
// own), copies it with Ctrl+C and presses the shortcut; the paste then lands in the same field, and
// the copied text is back on the clipboard once the restore has run.
async function armOwnClipboardCheck(): Promise<void> {
  const field = document.createElement("textarea");
  field.value = "copied inside the page";
  document.body.appendChild(field);
  field.focus();
  const shortcut = "CommandOrControl+Shift+F7";
  const check = async () => {
    await step("own-clipboard-paste", async () => {
      const marker = await invokeCommand("clipboard_marker");
      const started = performance.now();
      const result = await invokeCommand("paste_text", { text: "dictated words", expectedClipboardMarker: marker });
      return `${JSON.stringify(result)} ${Math.round(performance.now() - started)}`;
    });
    await pause(500);
    log(`own-clipboard-field ${JSON.stringify(field.value)}`);
    await pause(2500);
    await step("own-clipboard-after", async () => JSON.stringify(await invokeCommand("clipboard_marker")));
  };
  let ran = false;
  await globalShortcuts.register(shortcut, (event) => {
    if (event.state !== "Released" || ran) return;
    ran = true;
    void check();
  });
  log("own-clipboard armed");
}

// Downloads the page did not offer as its own file: one of the application's files by a link, and
// one of another origin. The shell refuses both, so the page hears of neither being saved or failing.
async function foreignDownloadCheck(): Promise<void> {
  const heard: string[] = [];
  const stops = await Promise.all(
    ["download-saved", "download-failed"].map((event) => listenEvent(event, (e) => heard.push(`${event} ${JSON.stringify(e.payload)}`))),
  );
  for (const href of ["/index.html", "http://127.0.0.1:9/foreign.md"]) {
    const link = document.createElement("a");
    link.href = href;
    link.download = "foreign.md";
    document.body.appendChild(link);
    link.click();
    link.remove();
  }
  await pause(1500);
  stops.forEach((stop) => stop());
  log(`foreign-download heard ${heard.length ? heard.join("; ") : "nothing"}`);
}

// Files the page offers in both forms a download takes here (a data URL and a blob URL of its own),
// then tries to put other pages in its own place by script, through a data URL and a blob URL. The
// test presses the first shortcut to start, and the second, after dropping a link from another
// program, to hear that the page is still the program's own.
async function armPageStaysCheck(): Promise<void> {
  const click = (href: string, download?: string) => {
    const link = document.createElement("a");
    link.href = href;
    if (download) link.download = download;
    document.body.appendChild(link);
    link.click();
    link.remove();
  };
  const blobUrl = (text: string, type: string) => URL.createObjectURL(new Blob([text], { type }));
  // One step at a time, each waiting for the file it makes to be saved (at most a while): a second
  // navigation of the page would cancel the first before it is decided.
  let saved: (() => void) | null = null;
  await listenEvent("download-saved", () => saved?.());
  const untilSaved = (act: () => void) =>
    new Promise<void>((resolve) => {
      const done = () => {
        clearTimeout(timer);
        saved = null;
        resolve();
      };
      const timer = setTimeout(done, 10_000);
      saved = done;
      act();
    });
  const page = (what: string) => `<!doctype html><title>replaced</title><p>${what}</p>`;
  const attempt = async () => {
    await untilSaved(() => click("data:text/plain;charset=utf-8,offered%20as%20a%20data%20URL", "data-form.txt"));
    await untilSaved(() => click(blobUrl("offered as a blob URL", "text/plain"), "blob-form.txt"));
    await untilSaved(() => {
      location.href = `data:text/html,${encodeURIComponent(page("a data page set by script"))}`;
    });
    await untilSaved(() => {
      location.href = blobUrl(page("a blob page set by script"), "text/html");
    });
    await untilSaved(() => click(blobUrl(page("a blob page followed as a link"), "text/html")));
    log(`page-stays tried ${location.href}`);
  };
  let started = false;
  await globalShortcuts.register("CommandOrControl+Shift+F6", (event) => {
    if (event.state !== "Released" || started) return;
    started = true;
    void attempt();
  });
  await globalShortcuts.register("CommandOrControl+Shift+F5", (event) => {
    if (event.state === "Released") log(`page-stays still ${location.href}`);
  });
  log("page-stays armed");
}

async function mainChecks(): Promise<void> {
  await bridgeChecks();
  // Runs beside the other checks, so they do not wait for its pause.
  void foreignDownloadCheck();
  let ponged = false;
  await listenEvent("selftest-pong", (envelope) => {
    if (ponged) return;
    ponged = true;
    log(`main heard selftest-pong ${JSON.stringify(envelope.payload)}`);
  });
  // The companion may still be loading: ask until it answers.
  for (let attempt = 0; attempt < 120 && !ponged; attempt++) {
    await emitEventTo("companion", "selftest-ping", { attempt }).catch(() => {});
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  await windowHandle("main").onMoved((p) => log(`main moved ${p.x} ${p.y}`));
  const shortcut = "CommandOrControl+Shift+F8";
  await step("shortcut-register", async () => {
    await globalShortcuts.register(shortcut, (event) => log(`shortcut ${event.shortcut} ${event.state}`));
    return String(await globalShortcuts.isRegistered(shortcut));
  });
  await armOwnClipboardCheck();
  await armPageStaysCheck();
  // Last, as it shows the companion for a moment; "done" is logged once it is hidden again.
  await step("companion-size", async () => {
    const companion = windowHandle("companion");
    // The main page may have shown it already; the first reading is of the hidden window.
    await companion.hide();
    await companion.setSize(240, 100);
    const hidden = await companion.outerSize();
    // Shown, the window takes the size when the window manager confirms it.
    await companion.show();
    let shown = await companion.outerSize();
    for (let i = 0; i < 60 && (shown.width !== 240 || shown.height !== 100); i++) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      shown = await companion.outerSize();
    }
    await companion.hide();
    return `${hidden.width}x${hidden.height} shown ${shown.width}x${shown.height}`;
  });
  await new Promise((resolve) => setTimeout(resolve, 300));
  await armCompanionWalk();
  log("done");
}

// A dictation's four looks of the overlay, each reached by a press of one shortcut (after the one
// before it) or, by a press of another, directly: in a freshly loaded overlay page. The test
// compares what the screen shows in both cases. A third shortcut switches between the card and the
// pet and starts the walk again.
const walkStates: Array<Partial<CompanionSnapshotInput>> = [
  { phase: "idle" },
  { phase: "recording", activeEngine: "local" },
  { phase: "processing", activeEngine: "local" },
  { phase: "complete", activeEngine: "local", pasteOutcome: "pasted", liveText: "Meet me at the station at ten." },
];

async function armCompanionWalk(): Promise<void> {
  const companion = windowHandle("companion");
  let at = -1;
  let mode: DisplayMode = "card";
  let busy = false;
  const snapshotAt = (i: number) =>
    buildCompanionSnapshot({
      enabled: true, displayMode: mode, avatar: "dog", phase: "idle", hotkey: "Ctrl+Shift+Space",
      liveText: "", statusMessage: "", pasteStatus: "", language: "en", ...walkStates[i],
    });
  const showState = async (how: string) => {
    const { width, height } = companionWindowSize(mode, snapshotAt(at).phase, false);
    await companion.setSize(width, height);
    await companion.setPosition(200, 200);
    await companion.show();
    await emitEventTo("companion", "companion-state", snapshotAt(at));
    log(`companion-walk ${how} ${snapshotAt(at).phase}`);
  };
  // The reloaded page says when it listens for snapshots; one sent before then would be lost.
  const reloaded = async () => {
    let ready = false;
    const stop = await listenEvent("companion-ready", () => (ready = true));
    await emitEventTo("companion", "selftest-reload", {});
    for (let attempt = 0; attempt < 120 && !ready; attempt++) await pause(250);
    stop();
  };
  const onPress = (run: () => Promise<void>) => (event: { state: string }) => {
    if (event.state !== "Released" || busy) return;
    busy = true;
    void run().finally(() => (busy = false));
  };
  await globalShortcuts.register(
    "CommandOrControl+Shift+F3",
    onPress(async () => {
      at = Math.min(at + 1, walkStates.length - 1);
      await showState("next");
    }),
  );
  await globalShortcuts.register(
    "CommandOrControl+Shift+F4",
    onPress(async () => {
      await reloaded();
      await showState("direct");
    }),
  );
  await globalShortcuts.register(
    "CommandOrControl+Shift+F2",
    onPress(async () => {
      mode = mode === "card" ? "pet" : "card";
      at = -1;
      log(`companion-walk mode ${mode}`);
    }),
  );
  log("companion-walk armed");
}

async function companionChecks(): Promise<void> {
  let answered = false;
  await listenEvent<{ attempt: number }>("selftest-ping", () => {
    if (answered) return;
    answered = true;
    log("companion heard selftest-ping");
    void emitEventTo("main", "selftest-pong", { from: currentWindowLabel() });
  });
  await listenEvent("selftest-reload", () => location.reload());
  log("companion listening");
}

// Time from the start of navigation to the first paint of this page, in milliseconds: as the page
// start saw it when it waited for that frame, else as paint timing or two animation frames tell.
// Resolves once it is logged.
function logFirstPaint(label: string): Promise<void> {
  const logAt = (at: number, source: string) => {
    log(`first-paint ${label} ${Math.round(at)} ${source} ${Math.round(performance.timeOrigin + at)}`);
    const mark = (name: string) => performance.getEntriesByName(`parlune-page:${name}`)[0]?.startTime;
    const text = (at: number | undefined) => (at === undefined ? "-" : String(Math.round(at)));
    log(`first-view ${label} placed=${text(mark("first-view-placed"))} started=${text(mark("interface-started"))}`);
  };
  if (firstFramePaintedAt !== undefined) {
    logAt(firstFramePaintedAt, "page-start");
    return Promise.resolve();
  }
  return new Promise((resolve) =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        const paint = performance.getEntriesByType("paint").find((e) => e.name === "first-paint");
        logAt(paint ? paint.startTime : performance.now(), paint ? "paint-timing" : "frame");
        resolve();
      }),
    ),
  );
}

// Each step mark of a dictation, as Unix milliseconds, so a benchmark outside can line them up
// with its own clock.
function logDictationMarks(): void {
  if (typeof PerformanceObserver !== "function") return;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      if (entry.name.startsWith("parlune-dictation:"))
        log(`mark ${entry.name.slice("parlune-dictation:".length)} ${(performance.timeOrigin + entry.startTime).toFixed(1)}`);
  }).observe({ entryTypes: ["mark"] });
}

// Each model download event as the download views hear it, in Unix milliseconds, so that a
// benchmark outside can measure the gaps between them against its own clock.
function logDownloadEvents(): void {
  void listenDownloadEvents((event, message) => {
    const name = event.slice("quiren-download-".length);
    log(`download-${name} ${(performance.timeOrigin + performance.now()).toFixed(1)} ${downloadPayload(message).receivedBytes ?? ""}`);
  });
}

// The page start has logged the first line (whether the window was on screen already).
export async function runSelfTest(label: string): Promise<void> {
  const painted = logFirstPaint(label);
  if (label === "main") {
    logDictationMarks();
    logDownloadEvents();
  }
  if (label === "companion") return companionChecks();
  // The checks call the shell at once and often: they wait for the first frame, which they would
  // otherwise delay (a window that never paints lets them start after a second).
  await Promise.race([painted, pause(1000)]);
  await mainChecks();
}
