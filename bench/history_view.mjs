#!/usr/bin/env node
// Benchmark of the history view in the web preview: 100 sessions of 2,000 characters each, the
// time to show the view, and per search keystroke the time from the input event to the laid-out
// result, measured with the page's own clock in Debian's Chromium. Prints the medians and maxima.
//
//   node bench/history_view.mjs [--dist build/ui-dist] [--keystrokes 60]
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { existsSync, readFileSync } from "node:fs";
import { dirname, extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { chromium } = createRequire(join(here, "..", "ui", "package.json"))("playwright-core");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const dist = resolve(arg("--dist", join(here, "..", "build", "ui-dist")));
const keystrokes = Number(arg("--keystrokes", "60"));
const types = { ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css" };

const words = "plumber budget march invoice meeting release kubectl garden window travel".split(" ");
function text(i) {
  let out = "";
  for (let w = i; out.length < 2000; w += 7) out += `${words[w % words.length]}${w % 13 === 0 ? ". " : " "}`;
  return out.slice(0, 2000);
}
const sessions = Array.from({ length: 100 }, (_, i) => ({
  id: `session_${i}`,
  title: `Note ${i}`,
  mode: "message",
  language: "en",
  privacyMode: "local-only",
  provider: "local-whisper",
  createdAt: new Date(Date.UTC(2026, 2, 1) - i * 60_000).toISOString(),
  durationSeconds: 60,
  wordCount: 300,
  rawText: text(i + 1),
  text: text(i),
}));

const server = createServer((request, response) => {
  let file = normalize(join(dist, decodeURIComponent(new URL(request.url, "http://x").pathname)));
  if (!file.startsWith(dist) || !existsSync(file) || file.endsWith("/")) file = join(dist, "index.html");
  response.writeHead(200, { "Content-Type": types[extname(file)] ?? "application/octet-stream" });
  response.end(readFileSync(file));
});
await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium", args: ["--no-sandbox"] });
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

try {
  const page = await browser.newPage();
  await page.addInitScript((list) => {
    localStorage.setItem("parlune-local-sessions", JSON.stringify(list));
    localStorage.setItem("parlune-settings-v4", JSON.stringify({ onboardingCompleted: true }));
  }, sessions);
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector(".nav-list .nav-button");
  const opens = [];
  for (let run = 0; run < 5; run++) {
    opens.push(
      await page.evaluate(async () => {
        const nav = [...document.querySelectorAll(".nav-list .nav-button")];
        nav[0].click();
        await new Promise((r) => setTimeout(r, 50));
        const t0 = performance.now();
        nav[1].click();
        await Promise.resolve();
        if (document.querySelectorAll(".session-item").length !== 100) throw new Error("the list did not render");
        const t1 = performance.now();
        void document.body.offsetHeight;
        return [performance.now() - t0, t1 - t0];
      }),
    );
  }
  const query = "plumber budget";
  const sequence = [];
  while (sequence.length < keystrokes) {
    for (let n = 1; n <= query.length && sequence.length < keystrokes; n++) sequence.push(query.slice(0, n));
    for (let n = query.length - 1; n >= 0 && sequence.length < keystrokes; n--) sequence.push(query.slice(0, n));
  }
  const times = await page.evaluate(async (values) => {
    const input = document.querySelector("input[aria-label='Search local history']");
    const out = [];
    for (const value of values) {
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      const t0 = performance.now();
      input.value = value;
      input.dispatchEvent(new Event("input", { bubbles: true }));
      // Preact renders in a microtask queued by the input; this continuation runs after it.
      await Promise.resolve();
      const t1 = performance.now();
      void document.body.offsetHeight;
      out.push([performance.now() - t0, t1 - t0]);
    }
    return out;
  }, sequence);
  console.log(`history view: 100 sessions of 2,000 characters`);
  const openTotal = opens.map((t) => t[0]);
  console.log(`open view:  median ${median(openTotal).toFixed(2)} ms, max ${Math.max(...openTotal).toFixed(2)} ms (${opens.length} runs)`);
  console.log(`  of which render: median ${median(opens.map((t) => t[1])).toFixed(2)} ms; style and layout the rest`);
  const total = times.map((t) => t[0]);
  const script = times.map((t) => t[1]);
  console.log(`keystroke:  median ${median(total).toFixed(2)} ms, max ${Math.max(...total).toFixed(2)} ms (${total.length} keystrokes)`);
  console.log(`  of which filter and render: median ${median(script).toFixed(2)} ms; style and layout the rest`);
  const loop = await page.evaluate(() => {
    const t0 = performance.now();
    let s = 0;
    for (let i = 0; i < 1e7; i++) s += i;
    return performance.now() - t0 + (s < 0 ? 1 : 0);
  });
  console.log(`machine: a plain loop of 10^7 additions took ${loop.toFixed(1)} ms (about 10 ms on an idle core)`);
} finally {
  await browser.close();
  server.close();
}
