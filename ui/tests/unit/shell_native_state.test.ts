import { describe, expect, it } from "vitest";
import { applyPendingLaunchAtLogin } from "../../src/app/launch_at_login";
import { checkingEngineStatus, refreshNativeState, type NativeReads } from "../../src/app/native_state";
import type { HardwareProfile, PermissionStatuses } from "../../src/bridge/native_types";
import { previewModels } from "../../src/bridge/preview_values";

const permissions: PermissionStatuses = { microphone: "granted", accessibility: "not-required", pasteAutomation: "not-verified" };
const profile = { platform: "linux", accelerators: [] } as unknown as HardwareProfile;
const ready = { ...checkingEngineStatus, ready: true, modelId: "small" };

type ReadName = keyof NativeReads;
function reads(failing: ReadName[]): NativeReads {
  const answer = <T,>(name: ReadName, value: T) => () => (failing.includes(name) ? Promise.reject(new Error(`${name} broke`)) : Promise.resolve(value));
  return {
    quirenStatus: answer("quirenStatus", ready),
    quirenModels: answer("quirenModels", previewModels()),
    hardwareProfile: answer("hardwareProfile", profile),
    readPermissionStatuses: answer("readPermissionStatuses", permissions),
  };
}

function sinks(live = true) {
  const seen: Record<string, unknown> = {};
  const put = (key: string) => (value: unknown) => void (seen[key] = value);
  return {
    seen,
    sinks: {
      live: () => live,
      setStatus: put("status"),
      setModels: put("models"),
      setProfile: put("profile"),
      setPermissions: put("permissions"),
      reportPermissions: put("reported"),
      setMessage: put("message"),
    },
  };
}

describe("refreshNativeState", () => {
  it.each([
    [[], undefined],
    [["hardwareProfile"], "Could not read: hardware profile."],
    [["quirenStatus", "readPermissionStatuses"], "Could not read: local engine status, permissions."],
    [["readPermissionStatuses", "quirenModels", "hardwareProfile", "quirenStatus"], "Could not read: local engine status, local models, hardware profile, permissions."],
  ] as [ReadName[], string | undefined][])("failing %j", async (failing, message) => {
    const { seen, sinks: out } = sinks();
    await refreshNativeState(reads(failing), out);
    expect(seen.message).toBe(message);
    // What failed keeps its old value: nothing is stored for it.
    expect("status" in seen).toBe(!failing.includes("quirenStatus"));
    expect("models" in seen).toBe(!failing.includes("quirenModels"));
    expect("profile" in seen).toBe(!failing.includes("hardwareProfile"));
    expect("permissions" in seen).toBe(!failing.includes("readPermissionStatuses"));
  });

  it("stores every answer and reports the permissions it read", async () => {
    const { seen, sinks: out } = sinks();
    await refreshNativeState(reads([]), out);
    expect(seen).toEqual({ status: ready, models: previewModels(), profile, permissions, reported: permissions });
  });

  it("changes nothing once the page has gone away", async () => {
    const { seen, sinks: out } = sinks(false);
    await refreshNativeState(reads(["hardwareProfile"]), out);
    expect(seen).toEqual({});
  });
});

describe("applyPendingLaunchAtLogin", () => {
  function run(answer: () => Promise<string>, { desktop = true, pending = true } = {}) {
    const calls: boolean[] = [];
    let cleared = false;
    const done = applyPendingLaunchAtLogin({
      desktop: () => desktop,
      pending: () => pending,
      setLaunchAtLogin: (enabled) => (calls.push(enabled), answer()),
      clearPending: () => void (cleared = true),
    });
    return done.then(() => ({ calls, cleared }));
  }

  it.each([
    ["enabled", true],
    ["requiresApproval", true],
    ["disabledByWindows", true],
    ["disabled", false],
    ["unsupported", false],
    ["needsApplicationsFolder", false],
  ])("the answer %s clears the pending flag: %s", async (answer, clears) => {
    expect(await run(() => Promise.resolve(answer))).toEqual({ calls: [true], cleared: clears });
  });

  it("keeps the flag silently when the call fails", async () => {
    expect(await run(() => Promise.reject(new Error("Access is denied.")))).toEqual({ calls: [true], cleared: false });
  });

  it.each([
    ["outside the desktop runtime", { desktop: false }],
    ["when nothing is pending", { pending: false }],
  ])("does nothing %s", async (_, when) => {
    expect(await run(() => Promise.resolve("enabled"), when)).toEqual({ calls: [], cleared: false });
  });
});
