// The desktop's interface font, named by the shell, as the first family of the page's font stack.
// The shell names it because the generic `system-ui` has no alias in older font configurations,
// where each font size and weight of a frame then costs a failed lookup (about 30 ms of the main
// window's first frame). Without a shell (the web preview) nothing is set and the style sheet keeps
// `system-ui`.

const maxFamilyText = 200;

// A CSS family list for the family text GTK gives ("Cantarell", or "DejaVu Sans,Sans"): each name
// quoted, and no quote, backslash or control character in it can end the string early; "sans-serif"
// when the text names no family.
export function cssFontFamilies(family: string): string {
  const names = family
    .slice(0, maxFamilyText)
    .split(",")
    .map((name) => name.replace(/[\u0000-\u001f\u007f]/g, "").trim())
    .filter((name) => name.length > 0);
  if (names.length === 0) return "sans-serif";
  return names.map((name) => `"${name.replace(/["\\]/g, "\\$&")}"`).join(", ");
}

interface StyledRoot {
  style: { setProperty(name: string, value: string): void };
}

// Sets `--desktop-font` on the root for the style sheet's font stacks, when the shell handed over a
// family text; before the first render, so the first frame is laid out with it.
export function applyDesktopFont(root: StyledRoot, handed: unknown): void {
  if (typeof handed !== "string") return;
  root.style.setProperty("--desktop-font", cssFontFamilies(handed));
}

export function handedDesktopFont(): unknown {
  return (globalThis as { __parlune_desktop_font?: unknown }).__parlune_desktop_font;
}
