import { describe, expect, it } from "vitest";
import {
  avatarsOfStyle,
  chooseReaction,
  chooseStyle,
  customChoiceLabel,
  initialLibraryState,
  libraryCount,
  motionChoices,
  previewCaption,
  replayPreview,
  styleFilters,
} from "../../src/companion/avatar_library";

const image = { dataUrl: "data:image/png;base64,AAAA", name: "fox.png", updatedAt: "2026-01-01T00:00:00.000Z" };

describe("avatar library", () => {
  it("offers all styles first, then the six style labels in order", () => {
    expect(styleFilters.map((f) => f.label)).toEqual([
      "All styles", "Soft & rounded", "Pixel adventure", "Minimal spirits", "Storybook", "Handmade", "People",
    ]);
    expect(libraryCount).toBe("13 characters · 6 styles");
  });

  it.each([
    ["all", ["mimo", "dog", "cat", "iris", "marcus", "toto", "byte", "orbit", "luma", "ink", "pico", "nova", "sage"]],
    ["soft", ["mimo", "dog", "cat", "iris", "marcus", "toto"]],
    ["pixel", ["byte", "orbit"]],
    ["minimal", ["luma"]],
    ["storybook", ["ink"]],
    ["tactile", ["pico"]],
    ["character", ["nova", "sage"]],
  ] as const)("filters the %s style in display order", (filter, ids) => {
    expect(avatarsOfStyle(filter).map((a) => a.id)).toEqual(ids);
  });

  it("labels off as Still", () => {
    expect(motionChoices.map((m) => [m.motion, m.label])).toEqual([["quiet", "Quiet"], ["natural", "Natural"], ["lively", "Lively"], ["off", "Still"]]);
  });

  it.each([
    ["a built-in", "cat", null, { custom: false, name: "Cat", line: "A little company, with a character of its own." }],
    ["the user's image", "custom", image, { custom: true, name: "fox.png", line: "Your original image, kept on this device." }],
    ["an image without a name", "custom", { ...image, name: "" }, { custom: true, name: "My image", line: "Your original image, kept on this device." }],
    ["custom without an image, drawn as the dog", "custom", null, { custom: false, name: "Dog", line: "A little company, with a character of its own." }],
    ["a built-in while an image is kept", "byte", image, { custom: false, name: "BYTE", line: "A little company, with a character of its own." }],
  ])("captions %s", (_, avatar, custom, caption) => {
    expect(previewCaption(avatar, custom)).toEqual(caption);
  });

  it("speaks the custom choice with the image's name", () => {
    expect(customChoiceLabel(image)).toBe("Custom fox.png");
    expect(customChoiceLabel({ ...image, name: "" })).toBe("Custom");
  });

  it("starts on all styles with hello and replays a reaction even when it is already shown", () => {
    expect(initialLibraryState).toEqual({ filter: "all", reaction: "hello", replay: 0 });
    const once = chooseReaction(initialLibraryState, "hello");
    const twice = chooseReaction(once, "hello");
    expect([once.replay, twice.replay, twice.reaction]).toEqual([1, 2, "hello"]);
    const chosen = replayPreview(chooseReaction(twice, "done"));
    expect([chosen.reaction, chosen.replay]).toEqual(["done", 4]);
    expect(chooseStyle(chosen, "pixel")).toEqual({ filter: "pixel", reaction: "done", replay: 4 });
  });
});
