import { describe, expect, it } from "vitest";
import {
  addSnippet,
  addTerm,
  canAddSnippet,
  canAddTerm,
  removeSnippet,
  removeTerm,
  snippetFeedback,
  termFeedback,
} from "../../src/dictionary/dictionary_lists";
import { readStoredSnippets, readStoredTerms, type DictionaryTerm, type Snippet } from "../../src/dictionary/stored_entries";

const clock = { now: () => Date.UTC(2026, 0, 2), newLocalId: (prefix: string) => `${prefix}_id` };
const term = (value: string, language: DictionaryTerm["language"] = "en", id = value): DictionaryTerm => ({
  id,
  value,
  language,
  createdAt: "2026-01-01T00:00:00.000Z",
});
const snippet = (trigger: string, language: Snippet["language"] = "en"): Snippet => ({
  id: trigger,
  trigger,
  replacement: `${trigger} text`,
  language,
  createdAt: "2026-01-01T00:00:00.000Z",
});

describe("adding terms", () => {
  it("puts a new term in front with the detected language when the setting is auto", () => {
    const list = addTerm([term("Parlune")], "  kubectl ", "auto", clock);
    expect(list[0]).toEqual({ id: "term_id", value: "kubectl", language: "en", createdAt: "2026-01-02T00:00:00.000Z" });
    expect(list).toHaveLength(2);
    expect(addTerm([], "王小明", "auto", clock)[0].language).toBe("zh");
    expect(addTerm([], "kubectl", "de", clock)[0].language).toBe("de");
  });

  it.each([
    ["an empty text", [term("kubectl")], "   ", "auto"],
    ["the same value in the same language", [term("kubectl")], "KUBECTL", "en"],
  ] as const)("does nothing for %s", (_name, list, typed, setting) => {
    expect(addTerm([...list], typed, setting, clock)).toEqual(list);
  });

  it("adds a term of another language, which the view refuses", () => {
    const list = [term("kubectl", "en")];
    expect(addTerm(list, "Kubectl", "de", clock).map((t) => t.language)).toEqual(["de", "en"]);
    expect(canAddTerm(list, "Kubectl")).toBe(false);
    expect(termFeedback(list, " Kubectl ")).toBe("Term already exists.");
  });

  it.each([
    ["", false, ""],
    ["   ", false, ""],
    ["helm", true, ""],
    ["KUBECTL", false, "Term already exists."],
  ])("view check for %j", (typed, enabled, feedback) => {
    const list = [term("kubectl")];
    expect(canAddTerm(list, typed)).toBe(enabled);
    expect(termFeedback(list, typed)).toBe(feedback);
  });

  it("removes only the entry with the id", () => {
    expect(removeTerm([term("a"), term("b")], "a").map((t) => t.value)).toEqual(["b"]);
    expect(removeSnippet([snippet("x"), snippet("y")], "y").map((s) => s.trigger)).toEqual(["x"]);
  });
});

describe("adding snippets", () => {
  it("trims both parts and puts the snippet in front", () => {
    const list = addSnippet([snippet("sig")], " my calendar link ", " https://cal.example/me ", "auto", clock);
    expect(list[0]).toEqual({
      id: "snippet_id",
      trigger: "my calendar link",
      replacement: "https://cal.example/me",
      language: "en",
      createdAt: "2026-01-02T00:00:00.000Z",
    });
  });

  it.each([
    ["a blank replacement", "trigger", "   "],
    ["a blank trigger", " ", "text"],
    ["a clashing trigger of the same language", "SIG", "other"],
  ])("does nothing for %s", (_name, trigger, replacement) => {
    const list = [snippet("sig")];
    expect(addSnippet(list, trigger, replacement, "en", clock)).toBe(list);
  });

  it.each([
    ["", "", false, ""],
    ["link", "   ", false, "Enter both trigger and replacement."],
    ["", "text", false, "Enter both trigger and replacement."],
    [" ", "", false, "Enter both trigger and replacement."],
    ["link", "text", true, ""],
    [" SIG ", "text", false, "Snippet trigger already exists."],
    ["sig", "", false, "Snippet trigger already exists."],
  ])("view check for trigger %j and replacement %j", (trigger, replacement, enabled, feedback) => {
    const list = [snippet("sig", "de")];
    expect(canAddSnippet(list, trigger, replacement)).toBe(enabled);
    expect(snippetFeedback(list, trigger, replacement)).toBe(feedback);
  });
});

describe("reading the stored lists", () => {
  const epoch = "1970-01-01T00:00:00.000Z";

  it("reads the oldest and the object forms, dropping blanks and duplicates", () => {
    expect(readStoredTerms(["Acme", "  ", { value: "acme", language: "en" }], "en")).toEqual([
      { id: "legacy-term-0", value: "Acme", language: "en", createdAt: epoch },
    ]);
    expect(
      readStoredTerms([7, null, { value: " Helm ", id: " ", language: "xx", createdAt: "" }, { id: "t1", value: "Node.js", language: "de", createdAt: "2026-01-01T00:00:00.000Z" }], "fr"),
    ).toEqual([
      { id: "legacy-term-2", value: "Helm", language: "fr", createdAt: epoch },
      { id: "t1", value: "Node.js", language: "de", createdAt: "2026-01-01T00:00:00.000Z" },
    ]);
  });

  it("reads snippets, dropping those without both parts and defaulting unknown languages", () => {
    expect(
      readStoredSnippets(
        ["text", { trigger: "a" }, { trigger: "b", replacement: " " }, { trigger: " sig ", replacement: " Best, Ann ", language: "xx" }, { trigger: "SIG", replacement: "dup" }],
        "en",
      ),
    ).toEqual([{ id: "legacy-snippet-3", trigger: "sig", replacement: "Best, Ann", language: "en", createdAt: epoch }]);
  });

  it.each([null, undefined, "Acme", 3, { value: "Acme" }])("reads %j as an empty list", (stored) => {
    expect(readStoredTerms(stored, "en")).toEqual([]);
    expect(readStoredSnippets(stored, "en")).toEqual([]);
  });
});
