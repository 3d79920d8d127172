// Page tests of the history and dictionary views in the web preview: sessions live in the browser's
// local storage, exports arrive as browser downloads, and the lists survive a reload.
import { readFileSync } from "node:fs";
import { returningUserContext } from "./returning_user.mjs";

const session = (id, title, text, patch = {}) => ({
  id,
  title,
  mode: "message",
  language: "en",
  privacyMode: "local-only",
  provider: "local-whisper",
  createdAt: "2026-03-01T09:00:00.000Z",
  durationSeconds: 3,
  wordCount: 2,
  text,
  ...patch,
});

// As the preview's save leaves them: newest first.
const stored = [
  session("session_c", "Third", "Call the <b>plumber</b> <img src=x onerror=alert(1)>", { rawText: "call the plumber" }),
  session("session b/2", "Second", "Zug nach Köln", { language: "de", privacyMode: "nimbra", provider: "nimbra" }),
  session("session_a", "First", "Budget for March"),
];

const sessionMarkdown = (s) =>
  [`# ${s.title}`, "", `- Created: ${s.createdAt}`, `- Mode: ${s.mode}`, `- Language: ${s.language}`,
    `- Privacy: ${s.privacyMode}`, `- Provider: ${s.provider}`, "", "## Transcript", "", s.text].join("\n");

export async function historyPageTests({ browser, origin, check, expectEqual, watch }) {
  const context = await returningUserContext(browser, { acceptDownloads: true });
  const page = await context.newPage();
  const seen = await watch(page);
  await page.addInitScript((sessions) => {
    if (!sessionStorage.getItem("seeded")) {
      localStorage.setItem("parlune-local-sessions", JSON.stringify(sessions));
      sessionStorage.setItem("seeded", "1");
    }
  }, stored);
  await page.goto(`${origin}/`);
  const titles = () => page.$$eval(".session-item h3", (h) => h.map((x) => x.textContent));
  const openHistory = async () => {
    await page.click(".nav-button[aria-label='History']");
    await page.waitForSelector(".history-view");
  };

  await check("history: saved sessions show newest first, with transcripts as text", async () => {
    await openHistory();
    await page.waitForSelector(".session-item");
    expectEqual(await titles(), ["Third", "Second", "First"], "titles");
    expectEqual(await page.textContent(".session-item .session-text"), stored[0].text, "text");
    expectEqual(await page.$$eval(".session-list img, .session-list b", (e) => e.length), 0, "markup");
    expectEqual(await page.textContent(".session-item .session-details"), "message · en · 2 words · local-only · raw saved", "details");
    expectEqual(await page.$$eval(".session-item:nth-child(2) [title='Copy raw transcript']", (e) => e.length), 0, "no raw button");
    expectEqual(await page.getAttribute(".session-item:nth-child(2) [title='Delete message']", "aria-label"), "Delete message: Second", "named by the session");
  });

  await check("history: the search narrows the list and says when nothing matches", async () => {
    await page.fill("input[aria-label='Search local history']", "  KÖLN ");
    expectEqual(await titles(), ["Second"], "köln");
    await page.fill("input[aria-label='Search local history']", "nimbra");
    expectEqual(await page.textContent(".history-view .empty-panel"), "No local dictations match this search.", "empty");
    await page.fill("input[aria-label='Search local history']", "");
    expectEqual(await titles(), ["Third", "Second", "First"], "all");
  });

  await check("history: one session exports as Markdown under its sanitized id", async () => {
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.click(".session-item:nth-child(2) [title='Export markdown']"),
    ]);
    expectEqual(download.suggestedFilename(), "session-b-2.md", "file name");
    expectEqual(readFileSync(await download.path(), "utf8"), sessionMarkdown(stored[1]), "bytes");
  });

  await check("history: exporting all writes every session with the cloud note", async () => {
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.click("[aria-label='Export all history as Markdown']"),
    ]);
    const text = readFileSync(await download.path(), "utf8");
    const day = /- Exported: (\d{4}-\d{2}-\d{2})T[\d:.]+Z\n/.exec(text)?.[1];
    expectEqual(download.suggestedFilename(), `parlune-history-${day}.md`, "file name");
    if (!text.includes("- Sessions: 3\n") || !text.includes("`Privacy: nimbra` were transcribed")) throw new Error(text);
    if (!text.endsWith(`---\n${stored.map(sessionMarkdown).join("\n\n---\n\n")}\n`)) throw new Error(text);
  });

  await check("history: delete removes the session from the list and the storage", async () => {
    await page.click(".session-item:nth-child(1) [title='Delete message']");
    await page.waitForFunction(() => document.querySelectorAll(".session-item").length === 2);
    expectEqual(await page.textContent(".status-banner"), "Message deleted.", "status");
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("parlune-local-sessions")).map((s) => s.id));
    expectEqual(kept, ["session b/2", "session_a"], "stored");
  });

  await check("history: clear asks first, then deletes everything", async () => {
    await page.click("[aria-label='Clear local history']");
    const confirm = page.locator("[role=group][aria-label='Confirm clear local history']");
    expectEqual(await confirm.locator("strong").textContent(), "Delete all local history?", "question");
    await confirm.getByRole("button", { name: "Cancel" }).click();
    expectEqual(await titles(), ["Second", "First"], "after cancel");
    await page.click("[aria-label='Clear local history']");
    await confirm.getByRole("button", { name: "Delete all" }).click();
    await page.waitForSelector(".history-view .empty-panel");
    expectEqual(await page.textContent(".history-view .empty-panel"), "No local dictations yet.", "empty");
    expectEqual(await page.textContent(".status-banner"), "Local history cleared.", "status");
    expectEqual(await page.evaluate(() => localStorage.getItem("parlune-local-sessions")), null, "storage");
    expectEqual(await page.isDisabled("[aria-label='Export all history as Markdown']"), true, "export disabled");
  });

  await check("dictionary: terms and snippets added, checked and removed survive a reload", async () => {
    await page.click(".nav-button[aria-label='Dictionary']");
    await page.fill("input[aria-label='Dictionary term']", "kubectl");
    await page.click("[aria-label='Add term']");
    await page.fill("input[aria-label='Dictionary term']", "Helm");
    await page.press("input[aria-label='Dictionary term']", "Enter");
    await page.fill("input[aria-label='Dictionary term']", " KUBECTL ");
    expectEqual(await page.textContent(".side-panel:nth-child(1) .field-feedback"), "Term already exists.", "term feedback");
    expectEqual(await page.isDisabled("[aria-label='Add term']"), true, "add disabled");
    await page.fill("input[aria-label='Snippet trigger']", "sig");
    await page.fill("input[aria-label='Snippet replacement']", "   ");
    expectEqual(await page.textContent(".side-panel:nth-child(2) .field-feedback"), "Enter both trigger and replacement.", "snippet feedback");
    await page.fill("input[aria-label='Snippet replacement']", "Best, <i>Ann</i>");
    await page.click(".snippet-form >> text=Add");
    await page.fill("input[aria-label='Snippet trigger']", "drop");
    await page.fill("input[aria-label='Snippet replacement']", "gone soon");
    await page.click(".snippet-form >> text=Add");
    await page.click("[aria-label='Remove snippet drop']");
    await page.click("[aria-label='Remove dictionary term Helm']");
    // The root writes its settings after the render; reload only once the write happened.
    await page.waitForFunction(() => {
      const s = JSON.parse(localStorage.getItem("parlune-settings-v4") ?? "{}");
      return s.dictionary?.length === 1 && s.snippets?.length === 1;
    });
    await page.reload();
    await page.click(".nav-button[aria-label='Dictionary']");
    await page.waitForSelector(".dictionary-grid");
    expectEqual(await page.$$eval(".token-list button", (b) => b.map((x) => x.textContent)), ["kubectl"], "terms");
    expectEqual(await page.textContent(".snippet-list strong"), "sig", "trigger");
    expectEqual(await page.textContent(".snippet-list p"), "Best, <i>Ann</i>", "replacement as text");
    const settings = await page.evaluate(() => JSON.parse(localStorage.getItem("parlune-settings-v4")));
    expectEqual(settings.dictionary.map((t) => [t.value, t.language]), [["kubectl", "en"]], "stored terms");
    expectEqual(settings.snippets.map((s) => s.trigger), ["sig"], "stored snippets");
  });

  await check("history: while a copy runs only the exports of the entries stay usable, also for entries the search brings back", async () => {
    const c = await returningUserContext(browser);
    const p = await c.newPage();
    await p.addInitScript((sessions) => {
      localStorage.setItem("parlune-local-sessions", JSON.stringify(sessions));
      // The copy waits until the test lets it finish.
      navigator.clipboard.writeText = () => new Promise((resolve) => (window.__finishCopy = resolve));
    }, stored);
    await p.goto(`${origin}/`);
    await p.click(".nav-button[aria-label='History']");
    await p.waitForSelector(".session-item");
    const usable = () => p.$$eval(".session-list button", (b) => b.filter((x) => !x.disabled).map((x) => `${x.closest("li").querySelector("h3").textContent}: ${x.title}`));
    const search = (q) => p.fill("input[aria-label='Search local history']", q);
    await p.click(".session-item:nth-child(3) [title='Copy final text']");
    expectEqual(await usable(), ["Third: Export markdown", "Second: Export markdown", "First: Export markdown"], "while copying");
    await search("budget");
    await search("");
    expectEqual(await usable(), ["Third: Export markdown", "Second: Export markdown", "First: Export markdown"], "rows brought back");
    await p.evaluate(() => window.__finishCopy());
    await p.waitForFunction(() => document.querySelector(".status-banner")?.textContent === "Final text copied to clipboard.");
    expectEqual((await usable()).length, 13, "all usable again");
    // Rows come back when the view opens again, and still act for their own session.
    await search("köln");
    await p.click(".nav-button[aria-label='Dictionary']");
    await p.click(".nav-button[aria-label='History']");
    expectEqual(await p.$$eval(".session-item h3", (h) => h.map((x) => x.textContent)), ["Second"], "kept search");
    await search("");
    expectEqual(await p.$$eval(".session-item h3", (h) => h.map((x) => x.textContent)), ["Third", "Second", "First"], "all again");
    await p.click(".session-item:nth-child(2) [title='Delete message']");
    await p.waitForFunction(() => document.querySelector(".status-banner")?.textContent === "Message deleted.");
    expectEqual(await p.$$eval(".session-item h3", (h) => h.map((x) => x.textContent)), ["Third", "First"], "after delete");
    await c.close();
  });

  await check("history and dictionary: no policy violation and no page error", async () => {
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
  });
  await context.close();
}
