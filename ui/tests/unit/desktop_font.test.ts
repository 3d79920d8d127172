import { describe, expect, it } from "vitest";
import { applyDesktopFont, cssFontFamilies } from "../../src/app/desktop_font";

describe("cssFontFamilies", () => {
  it.each<[string, string, string]>([
    ["one family", "Cantarell", '"Cantarell"'],
    ["a list as Pango writes it", "DejaVu Sans,Sans", '"DejaVu Sans", "Sans"'],
    ["spaces and empty names", "  Noto Sans , ,Sans ", '"Noto Sans", "Sans"'],
    ["quotes and backslashes stay inside the name", 'Evil"; } body { \\', '"Evil\\"; } body { \\\\"'],
    ["control characters dropped", "Can\ntarell\u0000", '"Cantarell"'],
    ["nothing named", "", "sans-serif"],
    ["only separators", " , ", "sans-serif"],
  ])("%s", (_name, family, expected) => {
    expect(cssFontFamilies(family)).toBe(expected);
  });

  it("keeps at most 200 characters of the text", () => {
    expect(cssFontFamilies("A".repeat(500))).toBe(`"${"A".repeat(200)}"`);
  });
});

describe("applyDesktopFont", () => {
  const rootWith = () => {
    const set: [string, string][] = [];
    return { set, root: { style: { setProperty: (name: string, value: string) => set.push([name, value]) } } };
  };

  it("sets the font variable from the shell's text", () => {
    const { set, root } = rootWith();
    applyDesktopFont(root, "Cantarell");
    expect(set).toEqual([["--desktop-font", '"Cantarell"']]);
  });

  it.each<[string, unknown]>([
    ["no shell", undefined],
    ["not text", 11],
  ])("leaves the style sheet's default with %s", (_name, handed) => {
    const { set, root } = rootWith();
    applyDesktopFont(root, handed);
    expect(set).toEqual([]);
  });
});
