import { describe, expect, it } from "vitest";
import {
  controlAnswer,
  noStatus,
  shownStatus,
  statusAfterSuccess,
  statusAfterViewChange,
  translatedStatus,
  type StatusLine,
} from "../../src/app/status_message";
import { loadTextsFor } from "../../src/texts/display_languages";
import { en } from "../../src/texts/texts_en";

const dictationLine: StatusLine = { statusMessage: "Local transcription completed in 1.2 s.", statusOrigin: null, statusTranslation: null };
const saved = controlAnswer("Saved to /home/u/Downloads/session.md.", "history", "history");
const checksum = controlAnswer("Downloaded model failed checksum verification.", "engine", "settings");
const tierCache = controlAnswer("Unable to load local engine tier cache.", "engine", "dictation");
const opened = controlAnswer("Opened system settings. Refresh local status after granting the permission.", "permissions", "settings");

describe("the status line when the view changes", () => {
  it.each([
    ["an export's answer, on leaving History for Dictionary", saved, "dictionary", noStatus],
    ["an export's answer, while History stays", saved, "history", saved],
    ["a download error, on leaving Settings", checksum, "dictation", noStatus],
    ["a download error, when Settings is chosen again", checksum, "settings", checksum],
    ["a start's tier-cache error, on leaving the workbench", tierCache, "settings", noStatus],
    ["a dictation's line, on any view", dictationLine, "history", dictationLine],
    ["no line", noStatus, "settings", noStatus],
  ] as const)("%s", (_, line, view, expected) => {
    expect(statusAfterViewChange(line, view)).toEqual(expected);
  });
});

describe("the status line when a later action succeeds without a line of its own", () => {
  it.each([
    ["a download error, after a refresh of the engine state", checksum, "engine", checksum.statusOrigin, noStatus],
    ["a tier-cache error, after the tiers load", tierCache, "engine", tierCache.statusOrigin, noStatus],
    ["an error written while the refresh ran", checksum, "engine", null, checksum],
    ["an error of an earlier line than the refresh began with", checksum, "engine", tierCache.statusOrigin, checksum],
    ["an export's answer, after an engine refresh", saved, "engine", saved.statusOrigin, saved],
    ["the permission answer, after a history load", opened, "history", opened.statusOrigin, opened],
    ["a dictation's line", dictationLine, "engine", null, dictationLine],
  ] as const)("%s", (_, line, action, before, expected) => {
    expect(statusAfterSuccess(line, action, before)).toEqual(expected);
  });
});

describe("the shown line", () => {
  it("an empty answer belongs to no view", () => {
    expect(controlAnswer("", "history", "history")).toEqual(noStatus);
  });

  it("a line of the text table follows the display language; other lines stay as written", async () => {
    const de = await loadTextsFor("de");
    const finishing = { ...noStatus, ...translatedStatus(en, (t) => t.workbench.finishingPreviousDictation) };
    expect(finishing.statusMessage).toBe("Finishing the previous dictation…");
    expect(shownStatus(finishing, de)).toBe(de.workbench.finishingPreviousDictation);
    expect(shownStatus(finishing, de)).not.toBe(finishing.statusMessage);
    expect(shownStatus(saved, de)).toBe(saved.statusMessage);
  });
});
