// The companion's view of a dictation moment. The controller hands over the values of each moment;
// the main page's companion link, once mounted, builds the overlay's snapshot from them and sends it.
import type { DictationPush } from "../dictation/dictation_state";

export interface DictationCompanion {
  push(values: DictationPush): Promise<void>;
  // A dictation starts: the companion is switched on and no longer hidden.
  enable(): void;
}

let link: DictationCompanion | null = null;

export function connectDictationCompanion(next: DictationCompanion | null): void {
  link = next;
}

export function pushDictationSnapshot(values: DictationPush): Promise<void> {
  return link ? link.push(values) : Promise.resolve();
}

export function enableCompanionForDictation(): void {
  link?.enable();
}
