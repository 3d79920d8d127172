import { describe, expect, it } from "vitest";
import { updaterCheckNow, updaterInstall } from "../../src/bridge/commands";
import { en } from "../../src/texts/texts_en";
import { de } from "../../src/texts/texts_de";
import {
  updateBannerView,
  updateButtonView,
  updatesBlockView,
  updateStatusText,
} from "../../src/updates/update_presentation";
import { readUpdateInfo, type UpdateInfo, type UpdateState } from "../../src/updates/update_state";
import { UpdaterStore } from "../../src/updates/updater_store";

const t = en.updates;
const info = (version: string, notes = ""): UpdateInfo => ({ version, currentVersion: "0.3.57", pubDate: "", notes });
const v124 = info("1.2.4", "Faster start.");

// A native call the test answers when it likes.
function deferred() {
  let resolve: (value: unknown) => void = () => {};
  let reject: (error: unknown) => void = () => {};
  const promise = new Promise<unknown>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

// A store whose check and install wait for the test; every answer is settled in order.
function fixture() {
  const checks: ReturnType<typeof deferred>[] = [];
  const installs: ReturnType<typeof deferred>[] = [];
  const store = new UpdaterStore({
    checkNow: () => (checks.push(deferred()), checks[checks.length - 1].promise),
    install: () => (installs.push(deferred()), installs[installs.length - 1].promise),
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { store, checks, installs, settle, state: () => store.getView().state };
}

describe("reading the updater's UpdateInfo", () => {
  it.each<[string, unknown, UpdateInfo | null]>([
    ["a full record", { version: "1.2.4", currentVersion: "1.2.3", pubDate: "2026-03-03T00:00:00Z", notes: "n" }, { version: "1.2.4", currentVersion: "1.2.3", pubDate: "2026-03-03T00:00:00Z", notes: "n" }],
    ["missing texts read as empty", { version: "1.2.4" }, { version: "1.2.4", currentVersion: "", pubDate: "", notes: "" }],
    ["null texts read as empty", { version: "1.2.4", notes: null }, { version: "1.2.4", currentVersion: "", pubDate: "", notes: "" }],
    ["no version", { currentVersion: "1.2.3" }, null],
    ["a blank version", { version: "  " }, null],
    ["a version that is a number", { version: 124 }, null],
    ["notes that are not text", { version: "1.2.4", notes: ["x"] }, null],
    ["an array", ["1.2.4"], null],
    ["a text", "1.2.4", null],
    ["null", null, null],
  ])("%s", (_, payload, expected) => {
    expect(readUpdateInfo(payload)).toEqual(expected);
  });
});

describe("the update button follows the state", () => {
  it.each<[UpdateState, string, string, string, boolean, string, string, string]>([
    [{ kind: "idle" }, "Check updates", "Check for Parlune updates", "Check for Parlune updates", true, "refresh", "quiet", "check"],
    [{ kind: "checking" }, "Checking...", "Checking for Parlune updates", "Checking for updates", false, "refresh", "checking", "check"],
    [{ kind: "upToDate" }, "Up to date", "Check again for Parlune updates", "Check for Parlune updates", true, "refresh", "quiet", "check"],
    [{ kind: "available", info: v124 }, "Update 1.2.4", "Install Parlune 1.2.4 and restart", "Install Parlune 1.2.4 and restart", true, "arrow", "available", "install"],
    [{ kind: "installing", info: v124 }, "Installing...", "Downloading and installing update", "Installing update", false, "arrow", "busy", "install"],
    [{ kind: "restarting", info: null }, "Restarting...", "Restarting Parlune to finish the update", "Restarting Parlune", false, "arrow", "busy", "install"],
    [{ kind: "error", message: "Install failed: boom" }, "Retry update", "Install failed: boom", "Retry update check", true, "refresh", "error", "check"],
  ])("%o", (state, label, tooltip, accessibleName, enabled, icon, tone, action) => {
    expect(updateButtonView(state, t)).toEqual({ label, tooltip, accessibleName, enabled, icon, tone, action });
  });

  it("speaks the display language but shows the updater's error as it came", () => {
    expect(updateButtonView({ kind: "available", info: v124 }, de.updates).label).toBe("Update 1.2.4");
    expect(updateButtonView({ kind: "idle" }, de.updates).label).toBe("Updates prüfen");
    expect(updateButtonView({ kind: "error", message: "Install failed." }, de.updates).tooltip).toBe("Install failed.");
  });
});

describe("the update banner, status line and settings block", () => {
  const banner = (state: UpdateState, setAsideVersion: string | null = null) => updateBannerView({ state, setAsideVersion }, t);

  it.each<[string, UpdateState, string | null, ReturnType<typeof banner>]>([
    ["idle", { kind: "idle" }, null, null],
    ["checking", { kind: "checking" }, null, null],
    ["up to date", { kind: "upToDate" }, null, null],
    ["an update with notes", { kind: "available", info: v124 }, null, { kind: "available", version: "1.2.4", message: "Parlune 1.2.4 is ready.", notes: "Faster start." }],
    ["the version set aside", { kind: "available", info: v124 }, "1.2.4", null],
    ["another version set aside", { kind: "available", info: v124 }, "1.2.3", { kind: "available", version: "1.2.4", message: "Parlune 1.2.4 is ready.", notes: "Faster start." }],
    ["installing", { kind: "installing", info: null }, null, { kind: "installing", message: "Downloading and installing update…" }],
    ["restarting", { kind: "restarting", info: v124 }, null, { kind: "ready", message: "Restarting Parlune to finish the update…" }],
    ["a failure", { kind: "error", message: "Could not reach the update server." }, null, { kind: "error", message: "Could not reach the update server." }],
  ])("banner: %s", (_, state, setAside, expected) => {
    expect(banner(state, setAside)).toEqual(expected);
  });

  it.each<[UpdateState, string]>([
    [{ kind: "idle" }, ""],
    [{ kind: "checking" }, "Checking for updates..."],
    [{ kind: "upToDate" }, "You're on the latest version."],
    [{ kind: "available", info: v124 }, "Update 1.2.4 is ready."],
    [{ kind: "installing", info: v124 }, "Downloading and installing update..."],
    [{ kind: "restarting", info: null }, "Restarting Parlune to finish the update..."],
    [{ kind: "error", message: "Install failed." }, "Install failed."],
  ])("status line of %o", (state, expected) => {
    expect(updateStatusText(state, t)).toBe(expected);
  });

  it.each<[UpdateState, boolean, string | null]>([
    [{ kind: "idle" }, false, null],
    [{ kind: "checking" }, true, null],
    [{ kind: "available", info: v124 }, false, "Install and restart 1.2.4"],
    [{ kind: "installing", info: v124 }, true, "Install and restart 1.2.4"],
    [{ kind: "restarting", info: null }, true, null],
    [{ kind: "error", message: "x" }, false, null],
  ])("settings block in %o: busy %s, install button %s", (state, busy, installLabel) => {
    expect(updatesBlockView(state, t)).toMatchObject({ busy, installLabel });
  });
});

describe("the update state through checks, installs and announcements", () => {
  it.each<[string, unknown, UpdateState]>([
    ["an update found", { kind: "available", info: v124, error: null }, { kind: "available", info: v124 }],
    ["nothing newer", { kind: "upToDate", info: null, error: null }, { kind: "upToDate" }],
    ["a failed check hides the native text", { kind: "failed", info: null, error: "Update check failed: refused" }, { kind: "error", message: "Could not reach the update server." }],
    ["available without info", { kind: "available", info: null, error: null }, { kind: "error", message: "Could not reach the update server." }],
    ["available with a malformed info", { kind: "available", info: { version: 3 }, error: null }, { kind: "error", message: "Could not reach the update server." }],
    ["an answer of another shape", "upToDate", { kind: "error", message: "Could not reach the update server." }],
  ])("check answered: %s", async (_, answer, expected) => {
    const f = fixture();
    const done = f.store.checkForUpdates();
    expect(f.state()).toEqual({ kind: "checking" });
    f.checks[0].resolve(answer);
    await done;
    expect(f.state()).toEqual(expected);
  });

  it.each<[string, unknown, string]>([
    ["a text", "The desktop bridge is unavailable.", "The desktop bridge is unavailable."],
    ["an Error", new Error("bridge closed"), "bridge closed"],
    ["nothing usable", undefined, "Update check failed."],
  ])("a check call that fails with %s", async (_, error, message) => {
    const f = fixture();
    const done = f.store.checkForUpdates();
    f.checks[0].reject(error);
    await done;
    expect(f.state()).toEqual({ kind: "error", message });
  });

  it.each<[string, unknown, string]>([
    ["the native text", "No update is currently available.", "No update is currently available."],
    ["nothing usable", null, "Install failed."],
  ])("an install that fails with %s stays an error until dismissed", async (_, error, message) => {
    const f = fixture();
    f.store.announce(v124);
    const done = f.store.installAvailableUpdate();
    expect(f.state()).toEqual({ kind: "installing", info: v124 });
    f.installs[0].reject(error);
    await done;
    expect(f.state()).toEqual({ kind: "error", message });
    expect(updateButtonView(f.state(), t).label).toBe("Retry update");
    f.store.dismissUpdateNotice();
    expect(f.state()).toEqual({ kind: "idle" });
  });

  it("an install that returns is restarting with the update's info; Dismiss goes back to idle", async () => {
    const f = fixture();
    f.store.announce(v124);
    const done = f.store.installAvailableUpdate();
    f.installs[0].resolve(null);
    await done;
    expect(f.state()).toEqual({ kind: "restarting", info: v124 });
    f.store.dismissUpdateNotice();
    expect(f.state()).toEqual({ kind: "idle" });
  });

  it("an announcement while a check runs replaces checking by available", async () => {
    const f = fixture();
    const done = f.store.checkForUpdates();
    f.store.announce(v124);
    expect(f.state()).toEqual({ kind: "available", info: v124 });
    f.checks[0].resolve({ kind: "available", info: v124, error: null });
    await done;
    expect(f.state()).toEqual({ kind: "available", info: v124 });
  });

  it.each<[string, (d: ReturnType<typeof deferred>) => void, UpdateInfo]>([
    ["fails", (d) => d.resolve({ kind: "failed", info: null, error: "Update check failed: refused" }), v124],
    ["finds nothing", (d) => d.resolve({ kind: "upToDate", info: null, error: null }), v124],
    ["cannot be called", (d) => d.reject(new Error("bridge closed")), v124],
    ["answers available without info", (d) => d.resolve({ kind: "available", info: null, error: null }), v124],
    ["finds a newer one", (d) => d.resolve({ kind: "available", info: info("1.2.5"), error: null }), info("1.2.5")],
  ])("an update announced while a check runs stays available when the check %s", async (_, answer, offered) => {
    const f = fixture();
    const done = f.store.checkForUpdates();
    f.store.announce(v124);
    answer(f.checks[0]);
    await done;
    expect(f.state()).toEqual({ kind: "available", info: offered });
  });

  it("an update a check found stays available through later checks that fail, also after a dismissed error", async () => {
    const f = fixture();
    let done = f.store.checkForUpdates();
    f.checks[0].resolve({ kind: "available", info: v124, error: null });
    await done;
    done = f.store.installAvailableUpdate();
    f.installs[0].reject("Install failed: disk full");
    await done;
    f.store.dismissUpdateNotice();
    done = f.store.checkForUpdates();
    f.checks[1].resolve({ kind: "failed", info: null, error: "timeout" });
    await done;
    expect(f.state()).toEqual({ kind: "available", info: v124 });
  });

  it("an announcement ends an error or an up-to-date state, whatever it was", () => {
    const f = fixture();
    f.store.announce(info("1.2.3"));
    f.store.announce(v124);
    expect(f.state()).toEqual({ kind: "available", info: v124 });
    f.store.announce({ version: 7 });
    expect(f.state()).toEqual({ kind: "available", info: v124 });
  });

  it("announcements while an install runs do not offer Install again", async () => {
    const f = fixture();
    f.store.announce(v124);
    const done = f.store.installAvailableUpdate();
    f.store.announce(v124);
    f.store.announce(info("1.2.5"));
    expect(f.state()).toEqual({ kind: "installing", info: v124 });
    expect(updateButtonView(f.state(), t).enabled).toBe(false);
    expect(updatesBlockView(f.state(), t).busy).toBe(true);
    f.installs[0].resolve(null);
    await done;
    f.store.announce(v124);
    expect(f.state()).toEqual({ kind: "restarting", info: v124 });
    expect(f.installs).toHaveLength(1);
  });

  it("a check that answers after an install started does not offer Install again", async () => {
    const f = fixture();
    const checking = f.store.checkForUpdates();
    f.store.announce(v124);
    const installing = f.store.installAvailableUpdate();
    f.checks[0].resolve({ kind: "available", info: v124, error: null });
    await checking;
    expect(f.state()).toEqual({ kind: "installing", info: v124 });
    f.installs[0].resolve(null);
    await installing;
    expect(f.state().kind).toBe("restarting");
  });

  it("a second click before the render does not start a second check or install", async () => {
    const f = fixture();
    void f.store.checkForUpdates();
    void f.store.checkForUpdates();
    expect(f.checks).toHaveLength(1);
    f.store.announce(v124);
    void f.store.installAvailableUpdate();
    void f.store.installAvailableUpdate();
    void f.store.checkForUpdates();
    expect(f.installs).toHaveLength(1);
    expect(f.checks).toHaveLength(1);
  });

  it("a version set aside hides the banner only; a newer announcement shows it again", () => {
    const f = fixture();
    f.store.announce(info("1.2.3"));
    f.store.setVersionAside("1.2.3");
    expect(updateBannerView(f.store.getView(), t)).toBeNull();
    expect(updateButtonView(f.state(), t).label).toBe("Update 1.2.3");
    f.store.announce(v124);
    expect(updateBannerView(f.store.getView(), t)?.kind).toBe("available");
  });

  it("installing from the button with the banner set aside follows the same states", async () => {
    const f = fixture();
    f.store.announce(v124);
    f.store.setVersionAside("1.2.4");
    const seen: string[] = [];
    f.store.subscribe((view) => seen.push(view.state.kind));
    const done = f.store.installAvailableUpdate();
    expect(updateBannerView(f.store.getView(), t)).toEqual({ kind: "installing", message: "Downloading and installing update…" });
    f.installs[0].resolve(null);
    await done;
    expect(seen).toEqual(["installing", "restarting"]);
  });
});

describe("the web preview", () => {
  it("a check ends up to date and an install fails with the runtime's text", async () => {
    const store = new UpdaterStore({ checkNow: updaterCheckNow, install: updaterInstall });
    await store.checkForUpdates();
    expect(store.getView().state).toEqual({ kind: "upToDate" });
    await store.installAvailableUpdate();
    expect(store.getView().state).toEqual({ kind: "error", message: "Installing updates requires the desktop app runtime." });
  });
});
