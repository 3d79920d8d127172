import { describe, expect, it } from "vitest";
import { reportDictation, type MicrophoneStates } from "../../../src/analytics/dictation_analytics";
import { anonymousIdKey, anonymousInstallId } from "../../../src/analytics/install_identity";
import { onboardingAnalyticsEvents } from "../../../src/analytics/onboarding_events";
import {
  classifyMicrophonePermission, outcomeAfterStop, reportPermissionEvents, type RecordingOutcome,
} from "../../../src/analytics/permission_events";
import { setUsageStatsEnabled } from "../../../src/analytics/usage_stats_switch";
import { MemoryStorage } from "../memory_storage";
import { fakeAnalytics, settle } from "./fake_analytics";

const notAllowed = Object.assign(new Error("Permission denied"), { name: "NotAllowedError" });

describe("recording outcome", () => {
  it.each([
    ["a good stop", null, "no_audio", "ok"],
    ["a refused microphone", notAllowed, "ok", "permission"],
    ["a silent recording", new Error("The microphone recording was silent. Check the input."), null, "silent"],
    ["no captured audio, as text", "No microphone audio was captured", "ok", "no_audio"],
    ["another failure", new Error("disk full"), "permission", "permission"],
    ["another failure, first stop", new Error("disk full"), null, null],
  ])("%s", (_name, error, previous, expected) => {
    expect(outcomeAfterStop(previous as RecordingOutcome | null, error)).toBe(expected);
  });
});

describe("classifyMicrophonePermission", () => {
  it.each([
    ["granted", null, null, "granted"],
    ["not-determined", "denied", "ok", "granted"],
    ["not-determined", "denied", null, null],
    ["unknown", "denied", null, "denied"],
    [null, "granted", null, "granted"],
    [null, "prompt", null, null],
    ["denied", null, "silent", "denied"],
    [null, null, "permission", "denied"],
    ["not-determined", null, "no_audio", "no_audio"],
    [null, null, "silent", "no_audio"],
  ])("native %s, web view %s, last outcome %s -> %s", (native, webView, outcome, expected) => {
    expect(classifyMicrophonePermission(native, webView, outcome as RecordingOutcome | null)).toBe(expected);
  });
});

describe("reportPermissionEvents", () => {
  const run = (states: Array<string | null>, enabled = true) => {
    const a = fakeAnalytics({ enabled, firstOpenSent: true });
    const emitted: string[] = [];
    for (const state of states) reportPermissionEvents(state, (event) => { emitted.push(event); a.emitter.emit(event); }, a.settings);
    return { a, emitted };
  };

  it.each([
    [["not-determined"], ["permission_prompted"]],
    [["not-determined", "granted", "denied"], ["permission_prompted", "permission_granted"]],
    [["no_audio"], ["permission_prompted", "permission_denied"]],
    [["denied", "granted"], ["permission_prompted", "permission_denied"]],
    [["prompt", null, "unknown"], []],
  ])("%j emits %j", (states, events) => {
    const { a, emitted } = run(states);
    expect(emitted).toEqual(events);
    expect(a.flags.analyticsPermissionPromptedSent).toBe(events.length > 0);
  });

  it("sets both flags while statistics are off, so nothing is reported after switching on", async () => {
    const { a } = run(["denied"], false);
    expect(a.flags).toMatchObject({ analyticsPermissionPromptedSent: true, analyticsPermissionResolvedSent: true });
    await setUsageStatsEnabled(true, a.emitter, a.settings);
    reportPermissionEvents("denied", (event) => a.emitter.emit(event), a.settings);
    await settle();
    expect(a.sent.map((r) => r.payload.event)).toEqual([]);
  });
});

describe("dictation reports", () => {
  const mic = (states: Partial<MicrophoneStates>) => async () => ({ native: null, webView: null, merged: null, ...states });

  it("turns a failure into its error code without the error's text", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    const error = Object.assign(new Error("Nimbra said: my secret sentence"), { code: "upstream_busy" });
    reportDictation(
      { event: "dictation_failed", stage: "transcription", error, privacyMode: "nimbra", provider: "nimbra" },
      { emit: (e, f) => a.emitter.emit(e, f), settings: a.settings, readMicrophone: mic({}) },
    );
    await settle();
    expect(a.sent[0].payload).toMatchObject({ event: "dictation_failed", errorCode: "nimbra_unavailable", privacyMode: "nimbra" });
    expect(JSON.stringify(a.sent[0].payload)).not.toContain("secret");
  });

  it("classifies after a recording stop, falling back to the merged state", async () => {
    const a = fakeAnalytics({ firstOpenSent: true });
    const deps = { emit: (e: never) => a.emitter.emit(e), settings: a.settings, readMicrophone: mic({ merged: "not-determined" }) };
    reportDictation({ event: "recording_outcome", error: new Error("disk full") }, deps);
    await settle();
    expect(a.sent.map((r) => r.payload.event)).toEqual(["permission_prompted"]);
    reportDictation({ event: "recording_outcome", error: null }, deps);
    await settle();
    expect(a.sent.map((r) => r.payload.event)).toEqual(["permission_prompted", "permission_granted"]);
  });
});

describe("onboardingAnalyticsEvents", () => {
  it.each([
    [{ modelSetupCompleted: false, downloadedModelId: null }, ["onboarding_started"]],
    [{ modelSetupCompleted: true, downloadedModelId: null }, ["onboarding_started", "onboarding_completed"]],
    [
      { modelSetupCompleted: true, downloadedModelId: "small" },
      ["onboarding_started", "onboarding_completed", "model_download_started", "model_download_completed", "benchmark_completed"],
    ],
    [{ modelSetupCompleted: false, downloadedModelId: "small" }, ["onboarding_started", "model_download_started", "model_download_completed"]],
  ])("%j", (outcome, events) => {
    const batch = onboardingAnalyticsEvents(outcome);
    expect(batch.map(([event]) => event)).toEqual(events);
    for (const [event, fields] of batch) if (event.startsWith("model_") || event === "benchmark_completed") expect(fields).toEqual({ modelId: "small" });
  });
});

describe("anonymous installation identifier", () => {
  it("is a random value made once and then reused", () => {
    const storage = new MemoryStorage();
    let made = 0;
    const make = () => `random-${++made}`;
    expect(anonymousInstallId(storage, make)).toBe("random-1");
    expect(anonymousInstallId(storage, make)).toBe("random-1");
    expect(storage.getItem(anonymousIdKey)).toBe("random-1");
    expect(anonymousInstallId(new MemoryStorage(), make)).toBe("random-2");
  });
});
