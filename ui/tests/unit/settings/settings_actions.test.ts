import { describe, expect, it, vi } from "vitest";
import {
  changeLaunchAtLogin,
  launchAtLoginDescription,
  launchAtLoginNote,
  launchAtLoginSwitch,
  readLaunchAtLoginStatus,
  type LaunchAtLoginStatus,
} from "../../../src/settings/launch_at_login_view";
import { MicrophoneTest, microphoneOptions, readInputDevices, type TestRecorder } from "../../../src/settings/microphone_choice";
import { OwnImageUpload, ownImagePatch } from "../../../src/settings/own_image_upload";
import { en } from "../../../src/texts/texts_en";

describe("launch at login by status", () => {
  const copy = en.launchAtLogin;
  it.each<[LaunchAtLoginStatus | null, boolean, boolean, string | null, string | null]>([
    [null, false, true, null, null],
    ["enabled", true, false, null, null],
    ["disabled", false, false, null, null],
    ["requiresApproval", true, true, "Waiting for your approval in System Settings › Login Items.", "Open Login Items"],
    ["disabledByWindows", false, true, "This is turned off in Startup apps. Turn it on there to continue.", "Open Startup apps"],
    ["needsApplicationsFolder", false, true, "Move Parlune to your Applications folder first, then turn this on.", null],
    ["unsupported", false, true, "Needs macOS 13 or later.", null],
  ])("%s: on %s, disabled %s, note %s", (status, on, disabled, note, button) => {
    expect(launchAtLoginSwitch(status, false)).toEqual({ on, disabled });
    const shown = launchAtLoginNote(status, "macos", copy);
    expect(shown?.text ?? null).toBe(note);
    expect(shown?.button ?? null).toBe(button);
  });

  it("is disabled while a change runs", () => expect(launchAtLoginSwitch("enabled", true)).toEqual({ on: true, disabled: true }));

  it.each([
    ["windows", copy.descriptionWindows, copy.unsupported],
    ["linux", copy.descriptionLinux, copy.unsupportedLinux],
    ["macos", copy.descriptionMac, copy.unsupported],
  ])("on %s the description and the unsupported note fit the system", (platform, description, unsupported) => {
    expect(launchAtLoginDescription(platform, copy)).toBe(description);
    expect(launchAtLoginNote("unsupported", platform, copy)?.text).toBe(unsupported);
  });

  it.each([["enabled"], ["requiresApproval"], [42], ["ENABLED"], [null]])("reads %s", (answer) => {
    const known = ["enabled", "requiresApproval"].includes(answer as string);
    expect(readLaunchAtLoginStatus(answer)).toBe(known ? answer : null);
  });

  it("shows the status the change answers and clears the wizard's pending choice first", async () => {
    const order: string[] = [];
    const outcome = await changeLaunchAtLogin(true, {
      clearPending: () => order.push("clear"),
      set: async (enabled) => (order.push(`set ${enabled}`), "enabled"),
      readStatus: async () => "disabled",
    });
    expect(order).toEqual(["clear", "set true"]);
    expect(outcome).toEqual({ status: "enabled", failed: false });
  });

  it("clears the pending choice and reads the status again when the change fails", async () => {
    const clearPending = vi.fn();
    const outcome = await changeLaunchAtLogin(true, {
      clearPending,
      set: () => Promise.reject(new Error("Permission denied (os error 13)")),
      readStatus: async () => "disabledByWindows",
    });
    expect(clearPending).toHaveBeenCalledOnce();
    expect(outcome).toEqual({ status: "disabledByWindows", failed: true });
  });

  it("keeps the shown status when neither the change nor the read answers", async () => {
    const outcome = await changeLaunchAtLogin(false, {
      clearPending: () => {},
      set: () => Promise.reject(new Error("x")),
      readStatus: () => Promise.reject(new Error("y")),
    });
    expect(outcome).toEqual({ status: null, failed: true });
  });
});

describe("microphone choice", () => {
  const copy = en.microphone;
  const labels = (chosen: string | null, list: Parameters<typeof microphoneOptions>[1]) =>
    microphoneOptions(chosen, list, copy).map((o) => o.label);

  it.each([
    ["the default with its device name", null, { defaultName: "Built-in", devices: ["Built-in", "USB Mic"] }, ["System default (Built-in)", "Built-in", "USB Mic"]],
    ["a chosen device that is unplugged", "Headset", { defaultName: null, devices: ["USB Mic"] }, ["System default", "USB Mic", "Headset (not connected)"]],
    ["a chosen device before the list is known", "Headset", null, ["System default", "Headset"]],
    ["a chosen device in the list", "USB Mic", { defaultName: "USB Mic", devices: ["USB Mic"] }, ["System default (USB Mic)", "USB Mic"]],
  ])("%s", (_, chosen, list, expected) => expect(labels(chosen, list)).toEqual(expected));

  it.each([
    [{ defaultName: "A", devices: ["A", 3, ""] }, { defaultName: "A", devices: ["A"] }],
    [{ defaultName: 7, devices: [] }, { defaultName: null, devices: [] }],
    [{ devices: "A" }, null],
    [null, null],
  ])("reads a device list %j", (answer, expected) => expect(readInputDevices(answer)).toEqual(expected));
});

describe("microphone test", () => {
  const recorder = (over: Partial<TestRecorder> = {}): TestRecorder => ({
    deviceName: null,
    requestedDeviceMissing: false,
    stop: async () => new Blob(),
    ...over,
  });
  const disconnected = new Error("The microphone USB Mic was disconnected during recording.");
  const run = (opened: () => Promise<TestRecorder>, device: string | null) =>
    new MicrophoneTest(
      { open: opened, wait: async () => {}, disconnectedDevice: (e) => (e === disconnected ? "USB Mic" : null) },
      () => en.microphone,
    ).run(device);

  it.each([
    ["sound from the chosen device", recorder(), "USB Mic", { ok: true, text: "Sound detected." }],
    [
      "an unplugged choice recorded from the default",
      recorder({ requestedDeviceMissing: true, deviceName: "Built-in" }),
      "Headset",
      { ok: true, text: "Headset is not connected, so Parlune used Built-in. Sound detected." },
    ],
    [
      "an unplugged choice with no device named",
      recorder({ requestedDeviceMissing: true }),
      "Headset",
      { ok: true, text: "Headset is not connected, so Parlune used the system default microphone. Sound detected." },
    ],
    [
      "silence",
      recorder({ stop: () => Promise.reject(new Error("No audio was recorded.")) }),
      null,
      { ok: false, text: "No sound detected. Check the microphone, and that Parlune is allowed to use it." },
    ],
    [
      "unplugged during the test",
      recorder({ stop: () => Promise.reject(disconnected) }),
      "USB Mic",
      {
        ok: false,
        text: "The microphone USB Mic was disconnected during recording. Reconnect it, or choose another one in Settings › Engine, and try again.",
      },
    ],
  ])("%s", async (_, opened, device, expected) => {
    expect(await run(async () => opened, device)).toEqual(expected);
  });

  it.each([
    ["with its text", "Microphone access was denied.", "Microphone access was denied."],
    ["without a text", new Error(""), "No sound detected. Check the microphone, and that Parlune is allowed to use it."],
  ])("a recorder that cannot open fails %s", async (_, error, text) => {
    expect(await run(() => Promise.reject(error), null)).toEqual({ ok: false, text });
  });

  it("stops the recorder and gives no result when the panel goes away during the wait", async () => {
    const stop = vi.fn(async () => new Blob());
    let release = () => {};
    const test = new MicrophoneTest(
      {
        open: async () => recorder({ stop }),
        wait: () => new Promise((resolve) => (release = resolve)),
        disconnectedDevice: () => null,
      },
      () => en.microphone,
    );
    const running = test.run(null);
    await vi.waitFor(() => expect(release).not.toBe(undefined));
    await Promise.resolve();
    test.cancel();
    release();
    expect(await running).toBeNull();
    expect(stop).toHaveBeenCalledOnce();
  });
});

describe("own image", () => {
  const image = (name: string) => ({ dataUrl: "data:image/png;base64,AAAA", name, updatedAt: "2026-01-01T00:00:00.000Z" });
  // Node 18 has no File; the upload only hands the file on.
  const file = (name: string) => ({ name, size: 1, type: "image/png" }) as unknown as File;

  it("drops an older upload that finishes after a newer one", async () => {
    const waits = new Map<string, (v: ReturnType<typeof image>) => void>();
    const upload = new OwnImageUpload((f) => new Promise((resolve) => waits.set(f.name, resolve)));
    const first = upload.choose(file("a.png"));
    const second = upload.choose(file("b.png"));
    waits.get("b.png")!(image("b.png"));
    waits.get("a.png")!(image("a.png"));
    expect(await second).toEqual({ kind: "stored", image: image("b.png") });
    expect(await first).toEqual({ kind: "dropped" });
  });

  it("drops an upload that finishes after the image was removed", async () => {
    let finish = (_: ReturnType<typeof image>) => {};
    const upload = new OwnImageUpload(() => new Promise((resolve) => (finish = resolve)));
    const pending = upload.choose(file("a.png"));
    upload.remove();
    finish(image("a.png"));
    expect(await pending).toEqual({ kind: "dropped" });
  });

  it.each([
    [new Error("Choose an image under 1.5 MB."), "Choose an image under 1.5 MB."],
    [42, "Unable to use that avatar image."],
  ])("reports a failure as %s", async (error, text) => {
    const upload = new OwnImageUpload(() => Promise.reject(error));
    expect(await upload.choose(file("a.png"))).toEqual({ kind: "failed", text });
  });

  it.each([
    ["an image makes the avatar the own one", image("a.png"), "cat", { customCompanionAvatar: image("a.png"), companionAvatar: "custom" }],
    ["removing it turns an own avatar into the dog", null, "custom", { customCompanionAvatar: null, companionAvatar: "dog" }],
    ["removing it keeps another avatar", null, "cat", { customCompanionAvatar: null }],
  ])("%s", (_, given, avatar, patch) => expect(ownImagePatch(given, avatar)).toEqual(patch));
});
