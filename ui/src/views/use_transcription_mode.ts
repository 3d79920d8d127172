// The transcription mode store's state as a Preact state: re-renders on every change.
import { useEffect, useState } from "preact/hooks";
import type { TranscriptionModeState, TranscriptionModeStore } from "../mode/transcription_mode";

export function useTranscriptionMode(store: TranscriptionModeStore): TranscriptionModeState {
  const [state, setState] = useState(() => store.getState());
  useEffect(() => {
    setState(store.getState());
    return store.subscribe(setState);
  }, [store]);
  return state;
}
