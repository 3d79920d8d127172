// The main window's first views as built into the page: the page start places the markup of the
// fitting view before the interface's script runs, and the interface takes it over without changing
// a node (no mismatch, nothing drawn again); the placed markup takes no input until then (its
// controls have no handlers yet); and the markup is what the interface draws itself when
// the page carries no such markup.

const settingsKey = "parlune-settings-v4";

// Watches the root from the moment the markup is placed until the interface has started, by the
// page start's own performance marks (taken synchronously, so nothing after the start counts).
function watchFirstView() {
  const seen = (window.__firstView = {});
  const mark = performance.mark.bind(performance);
  let observer = null;
  let nodes = [];
  performance.mark = (name, options) => {
    const root = document.getElementById("root");
    if (name === "parlune-page:first-view-placed") {
      seen.placed = true;
      seen.inertWhilePlaced = root.inert;
      observer = new MutationObserver(() => {});
      observer.observe(root, { subtree: true, childList: true, attributes: true, characterData: true });
      const walker = document.createTreeWalker(root);
      while (walker.nextNode()) nodes.push(walker.currentNode);
    }
    if (name === "parlune-page:interface-started") {
      seen.markup = root.innerHTML;
      seen.inertOnceStarted = root.inert;
      // The root's own inert flag is lifted at the take-over; nothing else may change.
      const handover = (r) => r.target === root && r.attributeName === "inert";
      seen.changes = observer ? observer.takeRecords().filter((r) => !handover(r)).map((r) => `${r.type} of ${r.target.nodeName}`) : [];
      seen.replaced = nodes.filter((node) => !node.isConnected).length;
      seen.nodes = nodes.length;
    }
    return mark(name, options);
  };
}

async function firstViewOf(browser, origin, stored, { withoutMarkup = false } = {}) {
  const context = await browser.newContext();
  if (stored) await context.addInitScript(([key, record]) => localStorage.setItem(key, JSON.stringify(record)), [settingsKey, stored]);
  await context.addInitScript(watchFirstView);
  const page = await context.newPage();
  const errors = [];
  page.on("console", (m) => ["error", "warning"].includes(m.type()) && errors.push(m.text()));
  page.on("pageerror", (e) => errors.push(String(e)));
  if (withoutMarkup) {
    await page.route(`${origin}/`, async (route) => {
      const response = await route.fetch();
      const body = (await response.text()).replace(/<script type="text\/x-first-view"[\s\S]*?<\/script>/g, "");
      await route.fulfill({ response, body });
    });
  }
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.__firstView.markup !== undefined);
  const seen = await page.evaluate(() => window.__firstView);
  // Without the empty comments that keep texts apart in the markup (the page start drops them).
  const templates = await page.$$eval('script[type="text/x-first-view"]', (list) =>
    list.map((script) => {
      const template = document.createElement("template");
      template.innerHTML = script.text;
      return template.innerHTML.split("<!---->").join("");
    }),
  );
  await context.close();
  return { ...seen, templates, errors };
}

const views = [
  { name: "the setup wizard of a new user", stored: null, selector: "wizard-card" },
  { name: "the workbench of a returning user", stored: { onboardingCompleted: true }, selector: "app-shell" },
  { name: "the workbench in the dark appearance", stored: { onboardingCompleted: true, appearanceMode: "dark" }, selector: "app-shell" },
];

export async function firstViewPageTests({ browser, origin, check, expectEqual }) {
  for (const view of views) {
    await check(`first view: ${view.name} is placed from the page and taken over unchanged`, async () => {
      const taken = await firstViewOf(browser, origin, view.stored);
      expectEqual(taken.placed, true, "markup placed before the interface started");
      expectEqual([taken.inertWhilePlaced, taken.inertOnceStarted], [true, false], "the root inert while placed, then live");
      if (!taken.markup.includes(view.selector)) throw new Error(`another view was placed: ${taken.markup.slice(0, 200)}`);
      if (!taken.templates.includes(taken.markup)) throw new Error("the root no longer holds the page's markup");
      expectEqual(taken.changes, [], "changes while the interface took the markup over");
      expectEqual(taken.replaced, 0, `nodes replaced of ${taken.nodes}`);
      expectEqual(taken.errors, [], "console errors and warnings");

      const drawn = await firstViewOf(browser, origin, view.stored, { withoutMarkup: true });
      expectEqual(drawn.placed, undefined, "nothing placed without the page's markup");
      expectEqual(drawn.inertOnceStarted, false, "the root inert without the page's markup");
      expectEqual(drawn.markup, taken.markup, "the interface's own first render");
    });
  }

  await check("first view: settings that draw another view leave the root to the interface", async () => {
    const other = await firstViewOf(browser, origin, { onboardingCompleted: true, displayLocale: "de" });
    expectEqual(other.placed, undefined, "markup placed");
    if (!other.markup.includes("Diktat")) throw new Error("the interface did not draw the stored language");
  });
}
