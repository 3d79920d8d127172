// The main window's first views, rendered to markup when the page is built (never part of the page's
// script): the setup wizard's first step as a new user sees it, and the workbench as a returning user
// sees it, in each appearance. Each is rendered from the real root with the settings it stands for;
// the page start uses the markup only where the stored settings draw exactly that.
import { Fragment, h, options, type VNode } from "preact";
import { renderToString } from "preact-render-to-string";
import { appearanceModes, defaultSettings, settingsKey, type AppSettings } from "../settings/settings_store";
import { AppRoot } from "./app_root";
import { firstViewName, firstViewType, settingsDigest, textDigest } from "./first_view_markup";

// Texts side by side come out of markup as one text node, where the interface's render makes one
// node each (and taking the markup over would split them). An empty comment after each text keeps
// them apart; the page start removes those comments before it places the markup.
const rawTextElements = new Set(["textarea", "title", "style", "script"]);

function bounded(children: unknown): unknown {
  if (typeof children === "number" || (typeof children === "string" && children !== ""))
    return [children, h(Fragment, { UNSTABLE_comment: "" } as object)];
  return Array.isArray(children) ? children.map(bounded) : children;
}

function markTextBounds(vnode: VNode): void {
  const host = typeof vnode.type === "string";
  if ((!host && vnode.type !== Fragment) || (host && rawTextElements.has(vnode.type as string))) return;
  const props = vnode.props as { children?: unknown; dangerouslySetInnerHTML?: unknown };
  if (!props.dangerouslySetInnerHTML && props.children != null) props.children = bounded(props.children);
}

function renderWithTextBounds(view: VNode): string {
  const before = options.vnode;
  options.vnode = (vnode) => {
    markTextBounds(vnode);
    before?.(vnode);
  };
  try {
    return renderToString(view);
  } finally {
    options.vnode = before;
  }
}

export function firstViewSettings(): AppSettings[] {
  const wizard = defaultSettings();
  return [wizard, ...appearanceModes.map((appearanceMode) => ({ ...wizard, onboardingCompleted: true, appearanceMode }))];
}

// One element per view, holding its markup as text (see first_view_markup.ts). `storage` is the
// build's stand-in for the page's local storage, which the interface's modules read as the page would.
export function firstViewTemplates(storage: Storage): string {
  return firstViewSettings()
    .map((settings) => {
      storage.setItem(settingsKey, JSON.stringify(settings));
      const markup = renderWithTextBounds(<AppRoot initialSettings={settings} />);
      // A script's text ends at the first "</script", and "<script" in it can keep it from ending.
      if (/<\/?script/i.test(markup)) throw new Error("a first view's markup cannot be carried as a script's text");
      return (
        `<script type="${firstViewType}" data-first-view="${firstViewName(settings)}" ` +
        `data-digest="${textDigest(markup)}" data-settings="${settingsDigest(settings)}">${markup}</script>`
      );
    })
    .join("\n    ");
}
