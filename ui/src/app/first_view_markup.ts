// The main window's first view as markup made when the page was built (one template per view and
// settings it was rendered with). The page start places a template's markup in the root before any
// of the interface's script runs, so the first frame can be shown at once, and the interface then
// takes that markup over. A template is used only for settings that draw exactly its markup: the
// settings it was rendered with, or settings for which an earlier start rendered the view itself and
// found the same markup (remembered here by digest, never as the settings' text).
import type { AppSettings } from "../settings/settings_store";

export const firstViewFitsKey = "parlune-first-view-fits";
const rememberedPerTemplate = 4;

export interface FirstViewTemplate {
  view: string; // "workbench" or "wizard"
  digest: string; // of the markup
  settings: string; // digest of the settings it was rendered with
  markup: () => Node;
  html: () => string;
}

// A short digest of a text (53 bits, cyrb53): it tells settings apart, it guards nothing.
export function textDigest(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 2654435761);
    h2 = Math.imul(h2 ^ c, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

export function settingsDigest(settings: AppSettings): string {
  return textDigest(JSON.stringify(settings));
}

// The view the main window opens on.
export function firstViewName(settings: AppSettings): string {
  return settings.onboardingCompleted ? "workbench" : "wizard";
}

type Remembered = Record<string, string[]>;

function remembered(storage: Storage | undefined): Remembered {
  try {
    const value: unknown = JSON.parse(storage?.getItem(firstViewFitsKey) ?? "{}");
    if (!value || typeof value !== "object" || Array.isArray(value)) return {};
    const out: Remembered = {};
    for (const [digest, list] of Object.entries(value))
      if (Array.isArray(list)) out[digest] = list.filter((d): d is string => typeof d === "string");
    return out;
  } catch {
    return {};
  }
}

function storage(): Storage | undefined {
  try {
    return globalThis.localStorage ?? undefined;
  } catch {
    return undefined;
  }
}

// The template that draws exactly what the main window's first render draws for `settings`.
export function fittingTemplate(
  templates: FirstViewTemplate[],
  settings: AppSettings,
  store: Storage | undefined = storage(),
): FirstViewTemplate | undefined {
  const view = firstViewName(settings);
  const digest = settingsDigest(settings);
  const fits = remembered(store);
  return templates.find((t) => t.view === view && (t.settings === digest || fits[t.digest]?.includes(digest)));
}

// After a start that rendered the view itself: remembers that the template of that view fits these
// settings when the rendered markup is the template's. Entries of templates the page no longer
// carries are dropped, and only the newest few settings are kept per template.
export function rememberFit(
  templates: FirstViewTemplate[],
  settings: AppSettings,
  rendered: string,
  store: Storage | undefined = storage(),
): void {
  if (!store) return;
  const view = firstViewName(settings);
  const template = templates.find((t) => t.view === view && t.html() === rendered);
  const fits = remembered(store);
  const kept: Remembered = {};
  for (const t of templates) if (fits[t.digest]) kept[t.digest] = fits[t.digest];
  if (template) {
    const digest = settingsDigest(settings);
    const list = (kept[template.digest] ?? []).filter((d) => d !== digest);
    kept[template.digest] = [digest, ...list].slice(0, rememberedPerTemplate);
  }
  try {
    if (JSON.stringify(kept) !== JSON.stringify(fits)) store.setItem(firstViewFitsKey, JSON.stringify(kept));
  } catch {
    // A full storage only costs the next start its early frame.
  }
}

// The empty comments that the build puts after each text keep texts side by side apart as the
// interface makes them; they go before the markup is placed.
const textBound = "<!---->";

function withoutTextBounds(markup: DocumentFragment): DocumentFragment {
  const walker = markup.ownerDocument.createTreeWalker(markup, NodeFilter.SHOW_COMMENT);
  const bounds: Node[] = [];
  while (walker.nextNode()) if ((walker.currentNode as Comment).data === "") bounds.push(walker.currentNode);
  for (const bound of bounds) bound.parentNode?.removeChild(bound);
  return markup;
}

// The page carries each view's markup as the text of a script element of a type that never runs:
// the page's parser only scans it, where a <template> would be parsed into nodes, and the page start
// parses the one view it places. Three views as templates cost the main window ~12 ms before its
// first view was placed (measured); most starts use one of them.
export const firstViewType = "text/x-first-view";

function parsed(doc: Document, text: string): HTMLTemplateElement {
  const template = doc.createElement("template");
  template.innerHTML = text;
  return template;
}

// The page's templates, read from its <script type="text/x-first-view" data-first-view> elements.
export function pageTemplates(doc: Document): FirstViewTemplate[] {
  const elements = doc.querySelectorAll<HTMLScriptElement>(`script[type="${firstViewType}"][data-first-view]`);
  return [...elements].map((element) => ({
    view: element.dataset.firstView ?? "",
    digest: element.dataset.digest ?? "",
    settings: element.dataset.settings ?? "",
    markup: () => withoutTextBounds(parsed(doc, element.text).content),
    // Serialized as the page serializes the placed markup, so that the two compare.
    html: () => parsed(doc, element.text).innerHTML.split(textBound).join(""),
  }));
}
