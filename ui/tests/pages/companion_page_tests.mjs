// Page tests of the companion overlay with a fake bridge: every avatar in both themes, the layouts'
// window sizes and hit shapes, the menu, the custom image fallbacks, and screenshots of the overlay
// in recording, processing, complete and error kept for a person to look at.
import { installFakeShell } from "./fake_shell.mjs";
import { mkdirSync } from "node:fs";
import { join } from "node:path";

const avatars = ["mimo", "dog", "cat", "iris", "marcus", "toto", "byte", "orbit", "luma", "ink", "pico", "nova", "sage"];

// The shell's answers to the companion's window commands; events are delivered with window.__fire.
function fakeShell() {
  const monitor = { name: "test", position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, workArea: { position: { x: 0, y: 0 }, size: { width: 1920, height: 1040 } }, scaleFactor: 1 };
  const answers = {
    "window:outer_position": { x: 1592, y: 300 },
    "window:outer_size": { width: 300, height: 104 },
    "window:current_monitor": monitor,
    companion_apply_native_panel: "non-macOS \u2014 no-op",
  };
  return { answers };
}

function snapshot(patch) {
  return {
    enabled: true, displayMode: "pet", avatar: "dog", motion: "natural", phase: "idle", hotkey: "Ctrl+Shift+Space",
    title: "Standing by", detail: "Ctrl+Shift+Space to record", summary: "Local dictation is ready.", transcriptPreview: "",
    pasteStatus: "", wordCount: 0, selectedMode: "local", activeEngine: null, nimbraLocked: false,
    engineBadge: { label: "Local", aria: "Local", tone: "local" }, recordingLine: "", nextRecordingLine: "", ...patch,
  };
}

const phases = {
  recording: { phase: "recording", title: "Listening", detail: "Ctrl+Shift+Space to stop", summary: "Parlune is recording locally.", activeEngine: "local", recordingLine: "Local · stays on this device", nextRecordingLine: "Next recording: Nimbra" },
  processing: { phase: "processing", title: "Transcribing", detail: "Local engine is working", summary: "Processing audio on this device.", activeEngine: "local", recordingLine: "Processing · Local" },
  complete: { phase: "complete", title: "Pasted", detail: "9 words saved. Looking sharp!", summary: "Meet me at the station at ten, and bring the blue notebook.", transcriptPreview: "Meet me at the station at ten, and bring the blue notebook.", wordCount: 9, activeEngine: "local" },
  error: { phase: "error", title: "Microphone disconnected", detail: "Reconnect it, or choose another", summary: "The microphone was disconnected. Reconnect it and try again.", activeEngine: null },
};

export async function companionPageTests({ browser, origin, check, expectEqual, watch }) {
  const artefacts = process.env.PARLUNE_PAGE_ARTEFACTS;
  if (artefacts) mkdirSync(artefacts, { recursive: true });
  const context = await browser.newContext({ viewport: { width: 360, height: 240 } });
  const page = await context.newPage();
  const seen = await watch(page);
  await installFakeShell(page, "companion", fakeShell);
  await page.goto(`${origin}/`);
  await page.waitForSelector(".companion-shell");
  const fire = (s) => page.evaluate((x) => window.__fire("companion-state", x), s);
  const calls = (cmd) => page.evaluate((c) => window.__calls.filter((x) => x.cmd === c).map((x) => x.args), cmd);
  const setSize = async (w, h) => page.setViewportSize({ width: w, height: h });

  await check("companion: the initial card sizes its window and reports itself solid", async () => {
    expectEqual((await calls("window:set_size"))[0], { label: "companion", width: 300, height: 104 }, "first size");
    expectEqual((await calls("companion_set_hit_shapes"))[0], { shapes: [], solid: true }, "first report");
    expectEqual(await page.textContent(".companion-title"), "Standing by", "title");
    expectEqual(await page.getAttribute(".companion-shell", "aria-label"), "Parlune floating recording status", "label");
  });

  await check("companion: the idle pet takes 120 x 120 and reports only its circle", async () => {
    await fire(snapshot({}));
    await setSize(120, 120);
    await page.waitForTimeout(400);
    const sizes = await calls("window:set_size");
    expectEqual(sizes.at(-1), { label: "companion", width: 120, height: 120 }, "pet size");
    const report = (await calls("companion_set_hit_shapes")).at(-1);
    expectEqual(report.solid, false, "solid");
    expectEqual(report.shapes.length, 1, "shape count");
    expectEqual([report.shapes[0].kind, report.shapes[0].r], ["circle", 44], "circle");
  });

  await check("companion: recording pet takes 360 x 118, reports circle and bubble once", async () => {
    const startedAt = Date.now() - 67_000;
    await fire(snapshot({ ...phases.recording, recordingStartedAt: startedAt }));
    await setSize(360, 118);
    await page.waitForTimeout(600);
    expectEqual((await calls("window:set_size")).at(-1), { label: "companion", width: 360, height: 118 }, "size");
    const reports = await calls("companion_set_hit_shapes");
    const last = reports.at(-1);
    expectEqual(last.shapes.map((s) => s.kind), ["circle", "rect"], "kinds");
    const texts = reports.map((r) => JSON.stringify(r));
    for (let i = 1; i < texts.length; i++) if (texts[i] === texts[i - 1]) throw new Error("same report twice");
    // 67 s when fired; a loaded machine may take a second or two to get here, and the clock
    // refreshes every 500 ms.
    const timer = await page.textContent(".companion-timer");
    const seconds = Math.floor((Date.now() - startedAt) / 1000);
    const shown = (s) => `${String(Math.floor(s / 60)).padStart(2, "0")}:${String(s % 60).padStart(2, "0")}`;
    if (timer !== shown(seconds) && timer !== shown(seconds - 1)) throw new Error(`timer: ${timer} after ${seconds} s`);
    if (!/^01:0[7-9]$/.test(timer)) throw new Error(`timer: ${timer}`);
  });

  await check("companion: level bands draw bars from 4 to 20 px", async () => {
    await page.evaluate(() => window.__fire("companion-audio-levels", { bands: [0, 1.7, 0.5, 0, 0, 0, 0] }));
    const heights = await page.$$eval(".companion-level", (b) => b.map((x) => x.style.height));
    expectEqual(heights.slice(0, 3), ["4px", "20px", "12px"], "bars");
  });

  await check("companion: a long press opens the menu, Escape closes it, recording closes it", async () => {
    await fire(snapshot({ phase: "processing", title: "Transcribing", activeEngine: "local" }));
    const box = await page.locator(".companion-avatar-circle").boundingBox();
    await page.mouse.move(box.x + 30, box.y + 30);
    await page.mouse.down();
    await page.waitForTimeout(800);
    await page.mouse.up();
    await page.waitForSelector(".companion-menu");
    expectEqual((await calls("window:set_size")).at(-1), { label: "companion", width: 220, height: 230 }, "menu size");
    expectEqual((await calls("companion_set_hit_shapes")).at(-1), { shapes: [], solid: true }, "menu is solid");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".companion-menu", { state: "detached" });
    const box2 = await page.locator(".companion-avatar-circle").boundingBox();
    await page.mouse.move(box2.x + 30, box2.y + 30);
    await page.mouse.down();
    await page.waitForTimeout(800);
    await page.mouse.up();
    await page.waitForSelector(".companion-menu");
    await fire(snapshot(phases.recording));
    await page.waitForSelector(".companion-menu", { state: "detached" });
    expectEqual((await calls("window:set_size")).at(-1), { label: "companion", width: 360, height: 118 }, "size after");
  });

  await check("companion: moving 6 px starts a drag, never the menu; the settle reports the position snapped", async () => {
    const before = (await calls("window:start_dragging")).length;
    const box = await page.locator(".companion-avatar-circle").boundingBox();
    await page.mouse.move(box.x + 30, box.y + 30);
    await page.mouse.down();
    await page.mouse.move(box.x + 36, box.y + 30);
    await page.mouse.up();
    await page.waitForTimeout(900);
    expectEqual((await calls("window:start_dragging")).length, before + 1, "drags");
    expectEqual(await page.$(".companion-menu"), null, "menu");
    expectEqual((await calls("window:set_position")).at(-1), { label: "companion", x: 1620, y: 300 }, "snapped");
    const sent = await calls("event:emit_to");
    expectEqual(sent.at(-1), { target: "main", event: "companion-position-changed", payload: { x: 1620, y: 300 } }, "report");
  });

  await check("companion: Hide asks the main window and hides its own window", async () => {
    await page.click(".companion-bubble-close");
    const sent = await calls("event:emit_to");
    expectEqual(sent.at(-1), { target: "main", event: "companion-hide-requested", payload: {} }, "request");
    expectEqual((await calls("window:hide")).length > 0, true, "hidden");
  });

  await check("companion: every avatar renders and moves in both themes without errors", async () => {
    for (const appearance of ["dark", "glass-light"]) {
      await page.evaluate((a) => document.body.setAttribute("data-appearance", a), appearance);
      for (const avatar of avatars) {
        await fire(snapshot({ ...phases.processing, avatar }));
        await page.waitForFunction((id) => document.querySelector(".companion-art")?.getAttribute("data-avatar") === id, avatar);
        const parts = await page.$$eval(".companion-art [data-part]", (e) => e.map((x) => x.getAttribute("data-part")));
        for (const needed of ["shadow", "root", "head"]) if (!parts.includes(needed)) throw new Error(`${avatar}: no ${needed}`);
        const first = await page.$eval(".companion-art [data-part=head]", (e) => e.getAttribute("transform"));
        // The pixel figures slide their heads instead; the others must move within a few frames,
        // allowing for a loaded machine.
        if (avatar !== "byte" && avatar !== "orbit") {
          const moved = (was) => document.querySelector(".companion-art [data-part=head]")?.getAttribute("transform") !== was;
          await page.waitForFunction(moved, first, { timeout: 3000 }).catch(() => {
            throw new Error(`${avatar}: head did not move (${first})`);
          });
        }
      }
    }
    await page.evaluate(() => document.body.removeAttribute("data-appearance"));
    expectEqual(seen.errors, [], "console errors");
    expectEqual(seen.violations, [], "violations");
  });

  await check("companion: motion off draws one still frame and says so", async () => {
    await fire(snapshot({ ...phases.recording, avatar: "iris", motion: "off" }));
    await page.waitForFunction(() => document.querySelector(".companion-art")?.getAttribute("data-motion") === "off");
    const a = await page.$eval(".companion-art svg", (e) => e.innerHTML);
    await page.waitForTimeout(200);
    const b = await page.$eval(".companion-art svg", (e) => e.innerHTML);
    expectEqual(a === b, true, "still");
    expectEqual(await page.getAttribute(".companion-art svg", "data-phase"), "idle", "neutral reaction");
  });

  await check("companion: a custom image that fails to decode shows the dog; a photo fills the circle", async () => {
    await fire(snapshot({ avatar: "custom", customAvatarDataUrl: "data:image/gif;base64,R0lGODlhAQABAAAAACw=", customAvatarName: "broken.gif" }));
    await page.waitForFunction(() => document.querySelector(".companion-art")?.getAttribute("data-avatar") === "dog");
    const photo = await page.evaluate(() => {
      const c = document.createElement("canvas");
      c.width = 40, c.height = 30;
      const x = c.getContext("2d");
      x.fillStyle = "#c33";
      x.fillRect(0, 0, 40, 30);
      return c.toDataURL("image/png");
    });
    await fire(snapshot({ avatar: "custom", customAvatarDataUrl: photo, customAvatarName: "me.png" }));
    await page.waitForFunction(() => document.querySelector(".companion-art img")?.getAttribute("data-fit") === "cover");
    expectEqual(await page.getAttribute(".companion-art img", "alt"), "Custom companion avatar: me.png", "label");
    const cutout = await page.evaluate(() => {
      const c = document.createElement("canvas");
      c.width = 60, c.height = 60;
      const x = c.getContext("2d");
      x.fillStyle = "#3c3";
      x.beginPath();
      x.arc(20, 30, 10, 0, Math.PI * 2);
      x.fill();
      return c.toDataURL("image/png");
    });
    await fire(snapshot({ avatar: "custom", customAvatarDataUrl: cutout }));
    await page.waitForFunction(() => document.querySelector(".companion-art img")?.getAttribute("data-fit") === "fit");
    const tx = await page.$eval(".companion-art img", (e) => parseFloat(e.style.getPropertyValue("--fit-tx")));
    if (!(tx > 0)) throw new Error(`cut-out not moved right: ${tx}`);
  });

  // Each phase is drawn in both layouts; with PARLUNE_PAGE_ARTEFACTS set, a screenshot of each is
  // kept for a person to look at.
  await check("companion: the overlay draws four phases in both layouts (screenshots when asked)", async () => {
    await page.evaluate(() => (document.body.style.background = "#5b6b7a"));
    for (const mode of ["card", "pet"]) {
      for (const [name, values] of Object.entries(phases)) {
        await fire(snapshot({ ...values, displayMode: mode, avatar: mode === "pet" ? "marcus" : "dog", recordingStartedAt: Date.now() - 67_000 }));
        await setSize(mode === "card" ? 300 : 360, mode === "card" ? 104 : 118);
        await page.waitForSelector(`.companion-shell--${mode}.companion-shell--${name}`);
        if (mode === "card") expectEqual(await page.textContent(".companion-title"), values.title, `${name} card title`);
        else await page.waitForSelector(`.companion-pill--${name}`);
        if (!artefacts) continue;
        await page.evaluate(() => window.__fire("companion-audio-levels", { bands: [0.2, 0.6, 0.9, 0.4, 0.7, 0.3, 0.1] }));
        await page.waitForTimeout(700);
        await page.screenshot({ path: join(artefacts, `companion-${mode}-${name}.png`) });
      }
    }
    await page.evaluate(() => (document.body.style.background = ""));
  });
  // Every text the overlay shows, in both layouts and every phase, against the surface it sits on,
  // composited over white and over black: whatever the window behind it shows (a white page, a
  // busy screenshot of the main window in either theme) lies between the two.
  await check("companion: every text stands out by 4.5:1 over any background; the pet's badge stays in its circle", async () => {
    const weakest = [];
    for (const mode of ["card", "pet"]) {
      for (const [name, values] of Object.entries({ idle: {}, ...phases })) {
        await fire(snapshot({ ...values, displayMode: mode, engineBadge: { label: "Local", aria: "Local · Nimbra locked", tone: "local-locked" } }));
        await setSize(mode === "card" ? 300 : name === "idle" ? 120 : 360, mode === "card" ? 104 : name === "idle" ? 120 : 118);
        await page.waitForSelector(`.companion-shell--${mode}.companion-shell--${name}`);
        await page.waitForTimeout(300);
        const found = await page.evaluate(textContrasts);
        if (found.length === 0) throw new Error(`${mode} ${name}: no text found`);
        const low = found.filter((t) => t.ratio < 4.5);
        if (low.length) throw new Error(`${mode} ${name}: ${low.map((t) => `"${t.text}" ${t.ratio.toFixed(2)}:1 over ${t.over}`).join("; ")}`);
        weakest.push(Math.min(...found.map((t) => t.ratio)));
        if (mode === "pet") {
          const cut = await page.evaluate(badgeBeyondCircle);
          if (cut > 0) throw new Error(`${mode} ${name}: the engine badge reaches ${cut.toFixed(1)} px beyond the avatar's circle`);
        }
      }
    }
    console.log(`    weakest text contrast ${Math.min(...weakest).toFixed(2)}:1`);
  });
  await context.close();
}

// Runs in the page: each visible text node's colour against the backgrounds beneath it, as ratios
// over a white and over a black backdrop.
function textContrasts() {
  const parse = (c) => {
    const m = c.match(/rgba?\(([^)]+)\)/);
    if (!m) return [0, 0, 0, 0];
    const [r, g, b, a = "1"] = m[1].split(/[ ,/]+/).filter(Boolean);
    return [Number(r), Number(g), Number(b), Number(a)];
  };
  const over = ([r, g, b, a], [br, bg, bb]) => [r * a + br * (1 - a), g * a + bg * (1 - a), b * a + bb * (1 - a)];
  const lum = (rgb) => {
    const [r, g, b] = rgb.map((v) => {
      const c = v / 255;
      return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => {
    const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  const out = [];
  const walker = document.createTreeWalker(document.querySelector(".companion-shell"), NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!node.textContent.trim() || !element) continue;
    const style = getComputedStyle(element);
    if (style.visibility === "hidden" || element.getClientRects().length === 0) continue;
    const layers = [];
    let opacity = 1;
    for (let e = element; e; e = e.parentElement) {
      opacity *= Number(getComputedStyle(e).opacity);
      layers.push(parse(getComputedStyle(e).backgroundColor));
    }
    for (const [backdrop, rgb] of [["white", [255, 255, 255]], ["black", [0, 0, 0]]]) {
      const surface = layers.reverse().reduce((below, layer) => over(layer, below), rgb);
      layers.reverse();
      const text = parse(style.color);
      const shown = over([text[0], text[1], text[2], text[3] * opacity], surface);
      out.push({ text: node.textContent.trim(), over: backdrop, ratio: ratio(shown, surface) });
    }
  }
  return out;
}

// Runs in the page: how far the pet's engine badge reaches past the clickable circle around the
// avatar (half its width plus 6 px), which is also the window's visible shape.
function badgeBeyondCircle() {
  const avatar = document.querySelector(".companion-avatar-circle").getBoundingClientRect();
  const badge = document.querySelector(".companion-avatar-badge .companion-engine").getBoundingClientRect();
  const cx = avatar.left + avatar.width / 2;
  const cy = avatar.top + avatar.height / 2;
  const r = avatar.width / 2 + 6;
  const round = badge.height / 2;  // the pill's ends are half circles
  let worst = -Infinity;
  for (const x of [badge.left + round, badge.right - round]) {
    for (const y of [badge.top + round, badge.bottom - round]) worst = Math.max(worst, Math.hypot(x - cx, y - cy) + round - r);
  }
  return worst;
}
