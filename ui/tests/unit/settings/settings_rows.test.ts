import { describe, expect, it } from "vitest";
import type { DiagnosticItem } from "../../../src/bridge/native_types";
import { runningPlatform } from "../../../src/bridge/running_platform";
import { readDiagnosticsReport, shownReportItem } from "../../../src/settings/connection_report";
import { defaultDataLocations, reportedDataLocations, shownDataLocations, storageRows } from "../../../src/settings/data_locations_view";
import { openPermissionSettingsLine, permissionRowView, permissionStatusView } from "../../../src/settings/permission_rows";
import { openingSection } from "../../../src/settings/settings_sections";
import { displayLocales } from "../../../src/texts/display_languages";
import { en } from "../../../src/texts/texts_en";
import { displayLanguageTable } from "../display_tables";

describe("permission rows by status", () => {
  const status = en.settingsText.permissions.status;
  it.each([
    ["granted", "Ready", "The operating system reports this permission as available.", "ready", false],
    ["not-required", "Not required", "This platform does not require an extra permission for this workflow.", "ready", false],
    ["clipboard-only", "Copy only", "Parlune can copy locally, but direct paste automation is not available here.", "neutral", false],
    ["web-preview", "Preview only", "This status is from the browser preview, not the installed desktop app.", "neutral", false],
    ["denied", "Needs permission", "Enable this permission in system settings before using the related workflow.", "attention", true],
    ["blocked", "Needs permission", "Enable this permission in system settings before using the related workflow.", "attention", true],
    ["pending-native-prompt", "Needs system check", "Parlune has not received a confirmed system permission state yet.", "attention", true],
    ["not-determined", "Needs system check", "Parlune has not received a confirmed system permission state yet.", "attention", true],
    [null, "Needs system check", "Parlune has not received a confirmed system permission state yet.", "attention", true],
    ["not-verified", "Not verified", "Refresh local status after granting permissions in system settings.", "neutral", true],
    ["restricted", "Not verified", "Refresh local status after granting permissions in system settings.", "neutral", false],
    ["", "Not verified", "Refresh local status after granting permissions in system settings.", "neutral", false],
  ])("%s", (word, label, detail, tone, action) => {
    expect(permissionStatusView(word, status)).toEqual({ label, detail, tone, action });
  });
});

// What each row offers for the answers a desktop gives: Linux reports what it can know and lists the
// settings pages it has a program for; an answer without that list offers every page it asks for.
describe("permission rows by the desktop's answer", () => {
  const status = en.settingsText.permissions.status;
  const linux = (microphone: string, pasteAutomation: string, settingsPages: string[]) => ({ microphone, accessibility: "not-required", pasteAutomation, settingsPages });
  const row = (label: string, action: boolean) => ({ label, action });
  it.each([
    ["Linux, device and keystrokes, sound settings", linux("granted", "granted", ["microphone"]), [row("Ready", false), row("Not required", false), row("Ready", false)]],
    ["Linux, no capture device, sound settings", linux("not-determined", "granted", ["microphone"]), [row("Needs system check", true), row("Not required", false), row("Ready", false)]],
    ["Linux, no capture device, no settings program", linux("not-determined", "granted", []), [row("Needs system check", false), row("Not required", false), row("Ready", false)]],
    ["Linux without keystrokes", linux("granted", "clipboard-only", ["microphone", "pasteAutomation"]), [row("Ready", false), row("Not required", false), row("Copy only", false)]],
    ["an answer without the list", { microphone: "not-determined", accessibility: "not-required", pasteAutomation: "not-verified" }, [row("Needs system check", true), row("Not required", false), row("Not verified", true)]],
    ["no answer yet", null, [row("Needs system check", true), row("Needs system check", true), row("Needs system check", true)]],
  ])("%s", (_, answer, rows) => {
    const targets = ["microphone", "accessibility", "pasteAutomation"] as const;
    expect(targets.map((t) => permissionRowView(t, answer, status)).map(({ label, action }) => ({ label, action }))).toEqual(rows);
  });
});

describe("opening a permission's settings page", () => {
  it.each([
    ["opened", () => Promise.resolve(null), "Opened system settings. Refresh local status after granting the permission."],
    [
      "no settings program",
      () => Promise.reject("Unable to open system settings automatically. Open Privacy & Security in system settings and grant the permission manually."),
      "Unable to open system settings automatically. Open Privacy & Security in system settings and grant the permission manually.",
    ],
    ["a failure without text", () => Promise.reject(""), "Unable to open system settings."],
  ])("%s", async (_, open, line) => {
    const targets: string[] = [];
    const shown = await openPermissionSettingsLine("microphone", (t) => (targets.push(t), open()));
    expect([shown, targets]).toEqual([line, ["microphone"]]);
  });
});

describe("data locations before and after the native answer", () => {
  const id = "app.parlune.desktop";
  it.each([
    ["windows", "%LOCALAPPDATA%\\Parlune\\local.sqlite3", "%LOCALAPPDATA%\\app.parlune.desktop", "%LOCALAPPDATA%\\app.parlune.desktop\\EBWebView"],
    ["linux", "~/.local/share/Parlune/local.sqlite3", "~/.local/share/app.parlune.desktop", "~/.local/share/app.parlune.desktop/webview"],
    ["macos", "~/Library/Application Support/Parlune/local.sqlite3", "~/Library/Application Support/app.parlune.desktop", "~/Library/WebKit/app.parlune.desktop"],
    [null, "~/Library/Application Support/Parlune/local.sqlite3", "~/Library/Application Support/app.parlune.desktop", "~/Library/WebKit/app.parlune.desktop"],
  ])("platform %s shows its standard folders until an answer arrives", (platform, historyDb, cacheDir, webViewDir) => {
    const shown = shownDataLocations(defaultDataLocations(platform, id), null);
    expect([shown.historyDb, shown.cacheDir, shown.webViewDir]).toEqual([historyDb, cacheDir, webViewDir]);
  });

  // The column is the running platform's, read from the web view itself: Nimbra mode never reads
  // the hardware profile, and the list must not fall back to another platform's folders.
  it.each([
    [{ platform: "Linux x86_64" }, "~/.local/share/Parlune/local.sqlite3", "~/.local/share/app.parlune.desktop/webview"],
    [{ userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15" }, "~/.local/share/Parlune/local.sqlite3", "~/.local/share/app.parlune.desktop/webview"],
    [{ userAgentData: { platform: "Windows" } }, "%LOCALAPPDATA%\\Parlune\\local.sqlite3", "%LOCALAPPDATA%\\app.parlune.desktop\\EBWebView"],
    [{ platform: "MacIntel" }, "~/Library/Application Support/Parlune/local.sqlite3", "~/Library/WebKit/app.parlune.desktop"],
  ])("a web view reporting %j shows its own platform's folders", (nav, historyDb, webViewDir) => {
    const shown = defaultDataLocations(runningPlatform(nav), id);
    expect([shown.historyDb, shown.webViewDir]).toEqual([historyDb, webViewDir]);
  });

  const answer = {
    historyDb: "/home/ana/.local/share/Parlune/local.sqlite3",
    modelsRoot: "/opt/models",
    workDir: "/tmp/work",
    cacheDir: "/home/ana/.local/share/app.parlune.desktop",
  };
  it.each([
    ["a whole answer replaces the four paths", answer, answer],
    ["a web view folder in the answer is ignored", { ...answer, webViewDir: "/elsewhere" }, answer],
    ["fields of the wrong kind or empty keep the standard path", { historyDb: 5, modelsRoot: "", workDir: "/w" }, { workDir: "/w" }],
  ])("%s", (_, given, replaced) => {
    const defaults = defaultDataLocations("linux", id);
    expect(shownDataLocations(defaults, reportedDataLocations(given))).toEqual({ ...defaults, ...replaced });
  });

  it.each([null, "path", [answer], 7])("an answer that is no record (%s) counts as none", (given) => {
    expect(reportedDataLocations(given)).toBeNull();
  });

  it("fills every storage row's placeholder with its path", () => {
    const rows = storageRows(en.privacy.storage, shownDataLocations(defaultDataLocations("linux", id), reportedDataLocations(answer)));
    expect(rows.map((r) => r.detail.split(" — ")[0])).toEqual([
      "/home/ana/.local/share/Parlune/local.sqlite3",
      "/opt/models",
      "/tmp/work",
      "/home/ana/.local/share/app.parlune.desktop",
      "usually ~/.local/share/app.parlune.desktop/webview",
    ]);
  });
});

describe("connection check report", () => {
  const host = "app.example.test";
  const item = (code: string, statusCode: number | null = null): DiagnosticItem => ({
    id: "appService",
    label: "Web application",
    status: code === "ok" ? "ok" : "failed",
    message: "native message",
    detail: "native detail",
    code,
    statusCode,
  });
  const copy = en.diagnostics.appService;

  it.each([
    ["ok", null, "Parlune can reach the Parlune app service.", "The optional usage statistics and Parlune's web features use app.example.test."],
    ["refused", 503, "The Parlune app service answered, but did not allow the request.", "Ask IT to allow app.example.test for Parlune. Server status: 503."],
    ["timeout", null, "No answer before the check timed out. This network may be blocking Parlune.", "Ask IT to allow Parlune to reach app.example.test over HTTPS."],
    ["connect", null, "Parlune could not connect from this network.", "Ask IT to allow Parlune to reach app.example.test over HTTPS."],
    ["other", null, "Parlune could not finish this connection check.", "Ask IT to allow Parlune to reach app.example.test over HTTPS."],
  ])("app service %s reads as whole sentences naming the host", (code, statusCode, message, detail) => {
    expect(shownReportItem(item(code, statusCode), copy, host)).toMatchObject({ label: "Parlune app service", message, detail });
  });

  it.each([
    ["an unknown code", item("tls")],
    ["a refusal without a server status", item("refused")],
    ["another service", { ...item("ok"), id: "nimbra", label: "Nimbra" }],
  ])("%s keeps the native texts", (_, given) => {
    expect(shownReportItem(given, copy, host)).toMatchObject({ label: given.label, message: "native message", detail: "native detail" });
  });

  it.each(displayLocales)("%s names the host and the server status in its sentences", (locale) => {
    const texts = displayLanguageTable[locale].diagnostics.appService;
    const refused = shownReportItem(item("refused", 403), texts, host);
    expect(refused.detail).toContain(host);
    expect(refused.detail).toContain("403");
    for (const code of ["ok", "timeout", "connect", "other"]) expect(shownReportItem(item(code), texts, host).detail).toContain(host);
  });

  it("reads only well-formed reports, dropping bad items and out-of-range statuses", () => {
    expect(readDiagnosticsReport({ summary: "maybe", items: [] })).toBeNull();
    expect(readDiagnosticsReport("ok")).toBeNull();
    const report = readDiagnosticsReport({
      checkedAt: "2026-01-01T00:00:00Z",
      summary: "partial",
      message: "Some connections work.",
      items: [null, { ...item("refused"), statusCode: 70000 }, { ...item("refused"), statusCode: 503 }],
    });
    expect(report?.items.map((i) => i.statusCode)).toEqual([null, 503]);
  });
});

describe("opening section", () => {
  it.each([
    ["hotkeys", "hotkeys"],
    ["privacy", "privacy"],
    [undefined, "engine"],
    ["advanced", "engine"],
  ])("a request for %s opens %s", (requested, opened) => expect(openingSection(requested)).toBe(opened));
});

describe("connection rows in every language", () => {
  it.each(displayLocales)("%s names each server by this build's host and the check by its button", (locale) => {
    const rows = displayLanguageTable[locale].privacy.connections;
    expect(rows.map((r) => r.host)).toEqual(["{download}", "{appService}", "{api}", "{modelBackup}", "Run check"]);
    const itNote = displayLanguageTable[locale].diagnostics.itNote;
    for (const host of ["{domain}", "{download}", "{appService}", "{api}"]) expect(itNote).toContain(host);
  });
});
