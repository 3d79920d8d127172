import { describe, expect, it } from "vitest";
import {
  firstViewFitsKey,
  fittingTemplate,
  rememberFit,
  settingsDigest,
  type FirstViewTemplate,
} from "../../src/app/first_view_markup";
import { defaultSettings, type AppSettings } from "../../src/settings/settings_store";
import { MemoryStorage } from "./memory_storage";

const wizardSettings = defaultSettings();
const workbenchSettings: AppSettings = { ...wizardSettings, onboardingCompleted: true };
const darkWorkbench: AppSettings = { ...workbenchSettings, appearanceMode: "dark" };
const otherHotkeys: AppSettings = { ...workbenchSettings, hotkeys: { ...workbenchSettings.hotkeys, dictation: "Alt+Q" } };

function template(view: string, digest: string, settings: AppSettings, html = `<div>${digest}</div>`): FirstViewTemplate {
  return { view, digest, settings: settingsDigest(settings), html: () => html, markup: () => ({}) as Node };
}

const templates = [
  template("wizard", "w1", wizardSettings),
  template("workbench", "b1", workbenchSettings),
  template("workbench", "b2", darkWorkbench),
];

describe("fittingTemplate", () => {
  const cases: Array<{ name: string; settings: AppSettings; stored?: Record<string, unknown> | string; expect?: string }> = [
    { name: "a new user's settings take the wizard", settings: wizardSettings, expect: "w1" },
    { name: "a returning user's settings take the workbench", settings: workbenchSettings, expect: "b1" },
    { name: "the appearance picks its own workbench", settings: darkWorkbench, expect: "b2" },
    { name: "other settings take none", settings: otherHotkeys },
    { name: "other settings remembered for a template take it", settings: otherHotkeys, stored: { b1: [settingsDigest(otherHotkeys)] }, expect: "b1" },
    {
      name: "settings remembered for a template of another view take none",
      settings: otherHotkeys,
      stored: { w1: [settingsDigest(otherHotkeys)] },
    },
    { name: "a damaged record takes none", settings: otherHotkeys, stored: "{not json" },
    { name: "a record of another shape takes none", settings: otherHotkeys, stored: { b1: settingsDigest(otherHotkeys) } },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const store = new MemoryStorage();
      if (c.stored !== undefined) store.setItem(firstViewFitsKey, typeof c.stored === "string" ? c.stored : JSON.stringify(c.stored));
      expect(fittingTemplate(templates, c.settings, store)?.digest).toBe(c.expect);
    });
  }
});

describe("rememberFit", () => {
  const remembered = (store: MemoryStorage) => JSON.parse(store.getItem(firstViewFitsKey) ?? "null");

  it("remembers settings whose render is a template's markup, and only then", () => {
    const store = new MemoryStorage();
    rememberFit(templates, otherHotkeys, "<div>other</div>", store);
    expect(store.getItem(firstViewFitsKey)).toBeNull();
    rememberFit(templates, otherHotkeys, "<div>b1</div>", store);
    expect(remembered(store)).toEqual({ b1: [settingsDigest(otherHotkeys)] });
    expect(fittingTemplate(templates, otherHotkeys, store)?.digest).toBe("b1");
  });

  it("never matches markup of the other view", () => {
    const store = new MemoryStorage();
    rememberFit(templates, otherHotkeys, "<div>w1</div>", store);
    expect(store.getItem(firstViewFitsKey)).toBeNull();
  });

  it("keeps the newest four settings per template, without repeats", () => {
    const store = new MemoryStorage();
    const variants = ["A", "B", "C", "D", "E"].map((key) => ({ ...workbenchSettings, microphoneName: key }));
    for (const settings of [...variants, variants[2]]) rememberFit(templates, settings, "<div>b1</div>", store);
    expect(remembered(store).b1).toEqual([variants[2], variants[4], variants[3], variants[1]].map(settingsDigest));
  });

  it("drops what it remembered for templates the page no longer carries", () => {
    const store = new MemoryStorage();
    store.setItem(firstViewFitsKey, JSON.stringify({ old: ["x"], b2: ["y"] }));
    rememberFit(templates, otherHotkeys, "<div>b1</div>", store);
    expect(remembered(store)).toEqual({ b2: ["y"], b1: [settingsDigest(otherHotkeys)] });
  });
});
