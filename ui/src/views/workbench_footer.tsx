// The workbench's footer: the engine's readiness, the lock, the mode and the counter line.
import type { Texts } from "../texts/display_languages";
import { LockIcon } from "./mode_icons";

interface Props {
  texts: Pick<Texts, "workbench" | "lock">;
  mode: "local" | "nimbra";
  nimbraLocked: boolean;
  engineReady: boolean;
  // Local mode: the speed and model texts and the engine label.
  speed: string;
  model: string;
  engine: string;
  counter: string;
}

export function WorkbenchFooter({ texts, mode, nimbraLocked, engineReady, speed, model, engine, counter }: Props) {
  const local = mode === "local";
  const readiness = local ? (engineReady ? "Engine ready" : "Engine setup needed") : "Nimbra ready";
  return (
    <footer class="workbench-footer">
      <div class="meta-chips">
        <span class={`meta-chip ${local ? "meta-chip--private" : "meta-chip--cloud"}`}>
          <span class="dot" aria-hidden="true" />
          {readiness}
        </span>
        {nimbraLocked && (
          <span class="meta-chip meta-chip--locked">
            <LockIcon />
            {texts.lock.lockedChip}
          </span>
        )}
        <span class="meta-chip">{local ? `${texts.workbench.halvane}: ${speed} / ${model}` : "Fast cloud"}</span>
        {local && <span class="meta-chip">⚡ {engine}</span>}
      </div>
      <p class="workbench-counter">{counter}</p>
    </footer>
  );
}
