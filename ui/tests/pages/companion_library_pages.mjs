// Page tests of the avatar picker on a test-only page (tests/pages/harness) built with Vite into a
// temporary folder and served under the production policy: the preview and its reaction replays,
// the movement and style choices, the thumbnails, and the user's image. The harness parent applies
// the picker's choices and records every callback.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const harness = join(dirname(fileURLToPath(import.meta.url)), "harness");
const png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

async function buildHarness(outDir) {
  await build({
    root: harness,
    configFile: false,
    logLevel: "silent",
    base: "/",
    esbuild: { jsx: "automatic", jsxImportSource: "preact" },
    build: { outDir, emptyOutDir: true, assetsInlineLimit: 0, rollupOptions: { input: join(harness, "index.html") } },
  });
}

export async function companionLibraryPageTests({ browser, serve, policy, check, expectEqual, watch }) {
  const outDir = mkdtempSync(join(tmpdir(), "parlune-library-page-"));
  let server = null;
  try {
    await buildHarness(outDir);
    server = await serve(outDir, (type) => (type.startsWith("text/html") ? { "Content-Security-Policy": policy } : {}));
    const context = await browser.newContext({ viewport: { width: 900, height: 1000 } });
    const page = await context.newPage();
    const seen = await watch(page);
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector(".companion-library");
    await runChecks(page, { check, expectEqual });
    await check("companion library: no policy violation and no error", async () => {
      expectEqual(seen.violations, [], "violations");
      expectEqual(seen.errors, [], "console errors");
    });
    await context.close();
  } finally {
    server?.close();
    rmSync(outDir, { recursive: true, force: true });
  }
}

async function runChecks(page, { check, expectEqual }) {
  const changes = () => page.evaluate(() => window.__changes.splice(0));
  const texts = (selector) => page.$$eval(selector, (xs) => xs.map((x) => x.textContent.trim()));
  const pressed = (selector) => page.$$eval(selector, (xs) => xs.filter((x) => x.getAttribute("aria-pressed") === "true").map((x) => x.textContent.trim()));
  const preview = ".companion-library-stage .companion-art";
  // The people rig exposes its current arm angle; a replayed celebration starts again from rest.
  const previewArm = () => page.evaluate((s) => JSON.parse(document.querySelector(`${s} svg`).getAttribute("data-motion") ?? "{}").arm, preview);

  await check("companion library: shows the chosen character greeting, the reactions and all thirteen thumbnails", async () => {
    expectEqual(await page.textContent(".companion-library-name"), "Dog", "name");
    expectEqual(await page.textContent(".companion-library-caption p"), "A little company, with a character of its own.", "line");
    expectEqual(await texts(".companion-library-reactions button"), ["Say hello", "Listening", "Thinking", "Celebrate"], "reactions");
    expectEqual(await pressed(".companion-library-reactions button"), ["Say hello"], "initial reaction");
    expectEqual(await page.getAttribute(preview, "data-avatar"), "dog", "preview avatar");
    expectEqual(await texts(".companion-library-grid .companion-library-item"), ["MIMO", "Dog", "Cat", "Iris", "Marcus", "TOTO", "BYTE", "ORBIT", "LUMA", "INK", "PICO", "NOVA", "SAGE"], "grid");
    expectEqual(await pressed(".companion-library-grid button"), ["Dog"], "selected thumbnail");
    expectEqual(await page.textContent(".companion-library-heading span"), "13 characters · 6 styles", "count");
    // Fourteen pictures on one page: no element id may repeat.
    const ids = await page.$$eval("svg [id]", (xs) => xs.map((x) => x.id));
    expectEqual(ids.length > 0 && new Set(ids).size === ids.length, true, "unique ids");
  });

  await check("companion library: a style filter shows only its characters, one filter pressed at a time", async () => {
    await page.click(".companion-library-styles >> text=Pixel adventure");
    expectEqual(await texts(".companion-library-grid .companion-library-item"), ["BYTE", "ORBIT"], "pixel grid");
    expectEqual(await pressed(".companion-library-styles button"), ["Pixel adventure"], "pressed filter");
    expectEqual(await page.getAttribute(".companion-library-grid svg", "shape-rendering"), "crispEdges", "pixel edges");
    await page.click(".companion-library-styles >> text=All styles");
    expectEqual((await texts(".companion-library-grid .companion-library-item")).length, 13, "all again");
  });

  await check("companion library: choosing a character reports it and previews it; a reaction replays from its start", async () => {
    await page.click(".companion-library-grid button[aria-label='Marcus']");
    expectEqual(await changes(), [["avatar", "marcus"]], "callback");
    expectEqual(await page.textContent(".companion-library-name"), "Marcus", "name");
    expectEqual(await pressed(".companion-library-grid button"), ["Marcus"], "selected thumbnail");
    await page.click("text=Celebrate");
    await page.waitForFunction((s) => document.querySelector(`${s} svg`)?.getAttribute("data-phase") === "done", preview);
    // The raised fist comes down once the celebration is over...
    await page.waitForFunction((s) => Math.abs(JSON.parse(document.querySelector(`${s} svg`).getAttribute("data-motion")).arm) < 20, preview, { timeout: 8000 });
    // ...and pressing the same reaction again raises it again.
    await page.click("text=Celebrate");
    await page.waitForFunction((s) => JSON.parse(document.querySelector(`${s} svg`).getAttribute("data-motion")).arm < -120, preview, { timeout: 4000 });
    expectEqual(await pressed(".companion-library-reactions button"), ["Celebrate"], "pressed reaction");
    if (!((await previewArm()) < -120)) throw new Error("the celebration was not replayed");
  });

  await check("companion library: the movement choice reports the motion and Still stops the preview", async () => {
    expectEqual(await texts(".companion-library-motion [role=radio]"), ["Quiet", "Natural", "Lively", "Still"], "choices");
    await page.click(".companion-library-motion >> text=Still");
    expectEqual(await changes(), [["motion", "off"]], "callback");
    expectEqual(await page.textContent(".companion-library-motion [aria-checked=true]"), "Still", "checked");
    expectEqual(await page.getAttribute(preview, "data-motion"), "off", "preview motion");
    const before = await page.getAttribute(`${preview} svg`, "data-motion");
    await page.waitForTimeout(400);
    expectEqual(await page.getAttribute(`${preview} svg`, "data-motion"), before, "still pose");
    await page.click(".companion-library-motion >> text=Natural");
    await changes();
  });

  await check("companion library: the user's image is offered once it exists and previews without reactions", async () => {
    expectEqual(await page.$(".companion-library-custom"), null, "no custom choice yet");
    expectEqual((await texts(".companion-library-hint")).includes("Bring your own character. A transparent image usually works best."), true, "hint");
    await page.evaluate((dataUrl) => window.__setImage({ dataUrl, name: "fox.png", updatedAt: "2026-01-01T00:00:00.000Z" }), png);
    await page.click("button[aria-label='Custom fox.png']");
    expectEqual(await changes(), [["avatar", "custom"]], "callback");
    expectEqual(await page.textContent(".companion-library-name"), "fox.png", "name");
    expectEqual(await page.textContent(".companion-library-caption p"), "Your original image, kept on this device.", "line");
    expectEqual(await page.$(".companion-library-reactions"), null, "no reactions for an image");
    expectEqual(await page.getAttribute(`${preview} img`, "alt"), "Custom companion avatar: fox.png", "preview image");
    expectEqual(await pressed(".companion-library-grid button"), [], "no built-in selected");
    // Removing the image leaves the settings to choose again; until then the dog stands in.
    await page.evaluate(() => window.__setImage(null));
    expectEqual(await page.textContent(".companion-library-name"), "Dog", "stand-in");
    expectEqual(await page.getAttribute(preview, "data-avatar"), "dog", "stand-in picture");
  });
}
