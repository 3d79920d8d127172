// The microphone choice and its test. The list keeps a chosen device that is not connected, so the
// choice stays visible; the test records three seconds from the chosen device and tells whether the
// recorder heard anything, and which device it used instead when the chosen one was missing.
import { errorText } from "../bridge/native_bridge";
import type { InputDeviceList } from "../bridge/native_types";
import type { Texts } from "../texts/texts_en";

type Copy = Texts["microphone"];

export interface MicrophoneOption {
  // The device name; the empty text stands for the system default.
  value: string;
  label: string;
}

// Only a list of texts counts as an answer; anything else keeps the list as it was.
export function readInputDevices(answer: unknown): InputDeviceList | null {
  if (!answer || typeof answer !== "object" || Array.isArray(answer)) return null;
  const v = answer as Record<string, unknown>;
  if (!Array.isArray(v.devices)) return null;
  const devices = v.devices.filter((d): d is string => typeof d === "string" && d !== "");
  const defaultName = typeof v.defaultName === "string" && v.defaultName !== "" ? v.defaultName : null;
  return { defaultName, devices };
}

export function microphoneOptions(chosen: string | null, list: InputDeviceList | null, copy: Copy): MicrophoneOption[] {
  const options: MicrophoneOption[] = [{ value: "", label: copy.systemDefault(list?.defaultName ?? null) }];
  for (const device of list?.devices ?? []) options.push({ value: device, label: device });
  if (chosen !== null && !list?.devices.includes(chosen))
    options.push({ value: chosen, label: list ? copy.notConnected(chosen) : chosen });
  return options;
}

export interface MicrophoneTestResult {
  ok: boolean;
  text: string;
}

export interface TestRecorder {
  deviceName: string | null;
  requestedDeviceMissing: boolean;
  stop(): Promise<unknown>;
}

export interface MicrophoneTestDeps {
  open(deviceName: string | null): Promise<TestRecorder>;
  wait(ms: number): Promise<void>;
  // The disconnection error's device name, when the error is that error.
  disconnectedDevice(error: unknown): string | null;
}

export const microphoneTestMs = 3_000;


// Runs tests one after another: a test that a newer one replaced, or that the panel dropped, ends
// without a result (and its recorder is stopped).
export class MicrophoneTest {
  private generation = 0;

  constructor(
    private readonly deps: MicrophoneTestDeps,
    private readonly copy: () => Copy,
  ) {}

  // Drops any running test; its recorder is stopped when its wait ends.
  cancel(): void {
    this.generation += 1;
  }

  async run(deviceName: string | null): Promise<MicrophoneTestResult | null> {
    const mine = ++this.generation;
    const copy = this.copy();
    let recorder: TestRecorder;
    try {
      recorder = await this.deps.open(deviceName);
    } catch (error) {
      return mine === this.generation ? { ok: false, text: errorText(error, copy.testFailed) } : null;
    }
    if (mine !== this.generation) {
      await recorder.stop().catch(() => {});
      return null;
    }
    await this.deps.wait(microphoneTestMs);
    if (mine !== this.generation) {
      await recorder.stop().catch(() => {});
      return null;
    }
    const prefix =
      recorder.requestedDeviceMissing && deviceName ? `${copy.fallback(deviceName, recorder.deviceName)} ` : "";
    let result: MicrophoneTestResult;
    try {
      await recorder.stop();
      result = { ok: true, text: prefix + copy.testPassed };
    } catch (error) {
      const device = this.deps.disconnectedDevice(error);
      result = { ok: false, text: device !== null ? copy.disconnected(device) : prefix + copy.testFailed };
    }
    return mine === this.generation ? result : null;
  }
}
