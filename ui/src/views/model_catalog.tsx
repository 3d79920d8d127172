// Every catalogue model with its tiers and its select, delete or download action.
import type { ModelCatalogEntry, RunnableTiers } from "../bridge/native_types";
import { tierNamesText } from "../models/tiers";
import { Disclosure } from "./disclosure";

export interface ModelCatalogProps {
  models: ModelCatalogEntry[];
  tiers: RunnableTiers;
  selectedModelId: string;
  modelOperation: string;
  // A model operation or the calibration re-run is under way.
  busy: boolean;
  onSelect: (modelId: string) => void;
  onDelete: (model: ModelCatalogEntry) => void;
  onDownload: (modelId: string) => void;
}

export function ModelCatalog(p: ModelCatalogProps) {
  const busy = p.busy;
  return (
    <Disclosure class="advanced" summary="Advanced — full model catalog">
      <div class="model-catalog">
        {p.models.map((m) => {
          const selected = m.id === p.selectedModelId;
          const classes = ["tier-card", selected && "is-active", m.id === p.tiers.medium.modelId && "is-recommended"];
          return (
            <div key={m.id} class={classes.filter(Boolean).join(" ")} role="group" aria-label={m.label}>
              <span class="name">{m.label}</span>
              <span class="meta">
                {m.installed ? "Installed" : m.sizeLabel}
                {selected && " · Selected"}
              </span>
              <span class="tier-assignment">{tierNamesText(m.id, p.tiers)}</span>
              <div class="model-action-row">
                {m.installed ? (
                  <>
                    <ModelButton label={m.label} disabled={busy || selected} onClick={() => p.onSelect(m.id)}>
                      {selected ? "Selected" : "Select"}
                    </ModelButton>
                    <ModelButton label={m.label} disabled={busy} onClick={() => p.onDelete(m)}>
                      {p.modelOperation === `delete:${m.id}` ? "Deleting" : "Delete"}
                    </ModelButton>
                  </>
                ) : (
                  <ModelButton label={m.label} disabled={busy} onClick={() => p.onDownload(m.id)}>
                    {p.modelOperation === `download:${m.id}` ? "Downloading" : "Download"}
                  </ModelButton>
                )}
              </div>
            </div>
          );
        })}
      </div>
    </Disclosure>
  );
}

// A row's button, named by what it does and the model, so that the catalogue's buttons differ.
function ModelButton({ label, disabled, onClick, children }: { label: string; disabled: boolean; onClick(): void; children: string }) {
  return (
    <button type="button" disabled={disabled} aria-label={`${children} ${label}`} onClick={onClick}>
      {children}
    </button>
  );
}
