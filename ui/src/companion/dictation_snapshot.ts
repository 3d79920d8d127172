// The companion's view of a dictation moment. The controller hands over the values of each moment;
// building the overlay's snapshot from them and sending it belongs to the companion module.
import type { DictationPush } from "../dictation/dictation_state";

export function pushDictationSnapshot(_values: DictationPush): Promise<void> {
  return Promise.resolve();
}
