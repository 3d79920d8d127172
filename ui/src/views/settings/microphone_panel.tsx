// The microphone choice with its three-second test. Shown only in the desktop runtime, where the
// native recorder can list devices and record from a named one.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { listInputDevices } from "../../bridge/commands";
import type { InputDeviceList } from "../../bridge/native_types";
import { asMicrophoneDisconnected, startRecorder } from "../../bridge/recorder";
import {
  MicrophoneTest,
  microphoneOptions,
  readInputDevices,
  type MicrophoneTestResult,
} from "../../settings/microphone_choice";
import type { Texts } from "../../texts/texts_en";

interface Props {
  chosen: string | null;
  copy: Texts["microphone"];
  onChoose(name: string | null): void;
}

export function MicrophonePanel({ chosen, copy, onChoose }: Props) {
  const [list, setList] = useState<InputDeviceList | null>(null);
  const [testing, setTesting] = useState(false);
  const [result, setResult] = useState<MicrophoneTestResult | null>(null);
  const live = useRef(true);
  const latestCopy = useRef(copy);
  latestCopy.current = copy;
  const test = useMemo(
    () =>
      new MicrophoneTest(
        {
          open: (deviceName) => startRecorder("microphone", undefined, { deviceName }),
          wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
          disconnectedDevice: (error) => asMicrophoneDisconnected(error)?.deviceName ?? null,
        },
        () => latestCopy.current,
      ),
    [],
  );

  const refresh = () =>
    listInputDevices().then(
      (answer) => {
        const devices = readInputDevices(answer);
        if (devices && live.current) setList(devices);
      },
      () => {},
    );
  useEffect(() => {
    live.current = true;
    void refresh();
    return () => {
      live.current = false;
      test.cancel();
    };
  }, []);

  const runTest = async () => {
    setTesting(true);
    setResult(null);
    const outcome = await test.run(chosen);
    if (!live.current) return;
    if (outcome) setResult(outcome);
    setTesting(false);
  };

  const options = microphoneOptions(chosen, list, copy);
  return (
    <div class="microphone-panel">
      <strong>{copy.title}</strong>
      <p class="advanced-description">{copy.description}</p>
      <p role="status" aria-live="polite" class={result ? (result.ok ? "microphone-test-ok" : "microphone-test-failed") : undefined}>
        {testing ? copy.testing : (result?.text ?? "")}
      </p>
      <div class="microphone-controls">
        <select
          aria-label={copy.title}
          value={chosen ?? ""}
          disabled={testing}
          onChange={(e) => {
            const value = (e.currentTarget as HTMLSelectElement).value;
            onChoose(value === "" ? null : value);
          }}
        >
          {options.map((option) => (
            <option key={option.value} value={option.value}>
              {option.label}
            </option>
          ))}
        </select>
        <div class="microphone-actions">
          <button type="button" onClick={() => void refresh()}>
            {copy.refresh}
          </button>
          <button type="button" disabled={testing} onClick={() => void runTest()}>
            {copy.test}
          </button>
        </div>
      </div>
    </div>
  );
}
