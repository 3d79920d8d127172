// Page checks of the transcription mode picker, the Nimbra lock and the consent dialog in the web
// preview: the dialog is modal (the rest of the page inert, focus kept and given back), Escape
// declines, the consent and the lock are stored, and a locked Nimbra only opens its note.
import { returningUserContext } from "./returning_user.mjs";

const settingsKey = "parlune-settings-v4";

export async function runModeChecks({ browser, origin, check, watch, expectEqual }) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const seen = await watch(page);
  await page.addInitScript(() => {
    if (!localStorage.getItem("parlune-settings-v4"))
      localStorage.setItem("parlune-settings-v4", JSON.stringify({ onboardingCompleted: true }));
  });
  await page.goto(`${origin}/`);
  const stored = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? "{}"), settingsKey);
  const nimbra = ".engine-mode-option--cloud";

  await check("choosing Nimbra opens the modal consent dialog; Escape declines and gives focus back", async () => {
    await page.waitForSelector(nimbra);
    await page.focus(nimbra);
    await page.keyboard.press("Enter");
    await page.waitForSelector(".consent-dialog");
    expectEqual(await page.textContent(".consent-dialog h2"), "Upload recordings for faster transcription?", "title");
    expectEqual(await page.evaluate(() => document.activeElement?.textContent), "Keep Local", "focus in the dialog");
    expectEqual(await page.evaluate(() => document.querySelector(".dictation-workbench")?.closest("[inert]") !== null), true, "page inert");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".consent-dialog", { state: "detached" });
    expectEqual(await page.getAttribute(nimbra, "aria-checked"), "false", "Nimbra not selected");
    expectEqual(await page.evaluate((sel) => document.activeElement === document.querySelector(sel), nimbra), true, "focus returned");
    expectEqual(await page.evaluate(() => document.querySelectorAll("[inert]").length), 0, "nothing left inert");
    expectEqual((await stored()).nimbraConsentAccepted, false, "no consent stored");
  });

  await check("'Use Nimbra' switches and is asked only once, also after a reload", async () => {
    await page.click(nimbra);
    await page.click(".consent-actions >> text=Use Nimbra");
    await page.waitForFunction((sel) => document.querySelector(sel)?.getAttribute("aria-checked") === "true", nimbra);
    expectEqual((await stored()).nimbraConsentAccepted, true, "consent stored");
    await page.reload();
    await page.waitForSelector(nimbra);
    await page.click(".engine-mode-option--local");
    await page.click(nimbra);
    await page.waitForFunction((sel) => document.querySelector(sel)?.getAttribute("aria-checked") === "true", nimbra);
    expectEqual(await page.$(".consent-dialog"), null, "no second question");
  });

  await check("locking makes the mode Local, stores the lock and turns the option into a note", async () => {
    await page.click(".engine-lock-button");
    expectEqual(await page.textContent(".engine-bubble strong"), "Lock Nimbra?", "lock question");
    await page.click(".engine-bubble-actions >> text=Lock Nimbra");
    await page.waitForSelector(`${nimbra}.is-locked`);
    expectEqual(await page.getAttribute(".engine-mode-option--local", "aria-checked"), "true", "Local selected");
    expectEqual(await page.textContent(`${nimbra} .engine-mode-line`), "Locked", "locked line");
    expectEqual(await page.$(".engine-lock-button"), null, "no lock control while locked");
    const record = await stored();
    expectEqual([record.nimbraLocked, record.transcriptionMode, typeof record.nimbraLockedAt], [true, "local", "string"], "stored lock");
    await page.click(nimbra);
    expectEqual(await page.textContent(".engine-bubble strong"), "Nimbra is locked.", "locked note");
    expectEqual(await page.$(".consent-dialog"), null, "no dialog while locked");
    expectEqual(await page.getAttribute(nimbra, "aria-checked"), "false", "still Local");
  });

  // The root lifts a blocked start on a change of the mode only: a lock or an unlock that leaves
  // the mode Local leaves the start blocked.
  await check("a blocked Local start stays blocked through a lock and an unlock that keep the mode", async () => {
    const c = await returningUserContext(browser);
    const p = await c.newPage();
    await p.goto(`${origin}/`);
    const phase = async () => {
      await p.click(".nav-button[aria-label='Dictation']");
      return p.getAttribute(".capture-orbit", "data-phase");
    };
    await p.click("button[aria-label='Start dictation']");
    await p.locator("h1", { hasText: "Settings" }).waitFor();
    expectEqual(await phase(), "blocked", "blocked start");
    await p.click(".engine-lock-button");
    await p.click(".engine-bubble-actions >> text=Lock Nimbra");
    await p.waitForSelector(`${nimbra}.is-locked`);
    expectEqual(await phase(), "blocked", "after the lock");
    await p.click(".nav-button[aria-label='Settings']");
    await p.getByRole("navigation", { name: "Settings sections" }).getByRole("button", { name: "Privacy" }).click();
    await p.getByRole("switch", { name: /Lock Nimbra/ }).click();
    await p.getByRole("dialog").getByRole("button", { name: "Unlock" }).click();
    await p.getByRole("dialog").waitFor({ state: "detached" });
    expectEqual(await phase(), "blocked", "after the unlock");
    await c.close();
  });

  await check("no policy violation and no error around the mode controls", async () => {
    expectEqual(seen.violations, [], "violations");
    expectEqual(seen.errors, [], "console errors");
  });
  await context.close();
}
