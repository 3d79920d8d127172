// Page tests of the opt-in usage statistics in the web preview: every request to the service's event
// path is answered by a collector inside the browser context, so nothing leaves the machine. With
// statistics on, the first open and a dictation's events arrive in the schema; with them off,
// nothing arrives and nothing is stored.
import { returningUserContext } from "./returning_user.mjs";

const schemaFields = new Set([
  "event", "anonymousIdHash", "eventId", "platform", "appVersion", "privacyMode", "provider", "modelTier",
  "modelId", "language", "mode", "durationSeconds", "wordCount", "outcome", "errorCode",
]);

async function collectingContext(browser, statsEnabled) {
  const context = await returningUserContext(browser, {}, statsEnabled ? { anonymousUsageStatsEnabled: true } : {});
  const received = [];
  await context.route("**/v1/analytics/events", async (route) => {
    const request = route.request();
    received.push({ method: request.method(), type: request.headers()["content-type"], payload: JSON.parse(request.postData()) });
    await route.fulfill({ status: 204 });
  });
  return { context, received };
}

// A Nimbra dictation in the preview: it records from the fake microphone, then fails to reach the
// transcription service, which the page's policy refuses.
async function failedNimbraDictation(page) {
  await page.click(".engine-mode-option--cloud");
  await page.click("text=Use Nimbra");
  await page.waitForFunction(() => document.querySelector("h1")?.textContent === "Nimbra Dictation.");
  await page.click("button[aria-label='Start dictation']");
  await page.waitForSelector("button[aria-label='Stop dictation']");
  await page.waitForTimeout(300);
  await page.click("button[aria-label='Stop dictation']");
  await page.waitForFunction(() => document.querySelector(".capture-orbit")?.getAttribute("data-phase") === "error");
}

function checkSchema(payload) {
  const extra = Object.keys(payload).filter((key) => !schemaFields.has(key));
  if (extra.length) throw new Error(`fields outside the schema: ${extra}`);
  if (!/^[0-9a-f]{64}$/.test(payload.anonymousIdHash)) throw new Error(`hash: ${payload.anonymousIdHash}`);
}

export async function analyticsPageTests({ browser, origin, check, expectEqual, watch }) {
  await check("usage statistics on: the first open and the dictation's events arrive in the schema", async () => {
    const { context, received } = await collectingContext(browser, true);
    const page = await context.newPage();
    const seen = await watch(page);
    await page.goto(`${origin}/`);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4") ?? "{}").analyticsFirstOpenSent === true);
    await failedNimbraDictation(page);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4")).analyticsPermissionResolvedSent === true);
    await page.waitForTimeout(200);

    const events = received.map((r) => r.payload.event);
    expectEqual(events[0], "app_first_open", "first event");
    for (const name of ["dictation_failed", "permission_prompted", "permission_granted"])
      if (!events.includes(name)) throw new Error(`missing ${name} in ${events}`);
    for (const r of received) {
      expectEqual([r.method, r.type], ["POST", "application/json"], "request");
      checkSchema(r.payload);
    }
    expectEqual(new Set(received.map((r) => r.payload.anonymousIdHash)).size, 1, "one installation hash");
    const first = received[0].payload;
    if (!/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/.test(first.eventId)) throw new Error(first.eventId);
    const failed = received.find((r) => r.payload.event === "dictation_failed").payload;
    expectEqual([failed.privacyMode, failed.provider], ["nimbra", "nimbra"], "engine fields");
    if (!["transcription_failed", "nimbra_unavailable", "invalid_nimbra_request", "invalid_nimbra_audio", "nimbra_transcription_failed"].includes(failed.errorCode))
      throw new Error(`error code ${failed.errorCode}`);
    expectEqual(await page.evaluate(() => localStorage.getItem("parlune-analytics-outbox")), "[]", "outbox emptied");
    expectEqual(seen.violations.filter((v) => !v.startsWith("connect-src")), [], "violations");
    await context.close();
  });

  await check("usage statistics off: nothing arrives and nothing is stored", async () => {
    const { context, received } = await collectingContext(browser, false);
    const page = await context.newPage();
    await page.goto(`${origin}/`);
    await failedNimbraDictation(page);
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("parlune-settings-v4") ?? "{}").analyticsPermissionResolvedSent === true);
    await page.waitForTimeout(300);
    expectEqual(received, [], "requests");
    const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes("analytics") || k.includes("anonymous")));
    expectEqual(keys, [], "stored statistics keys");
    await context.close();
  });
}
