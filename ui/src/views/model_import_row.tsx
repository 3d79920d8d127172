// Import of a model file already on this computer, under a catalogue id of the user's choice.
import { useState } from "preact/hooks";
import type { ModelCatalogEntry } from "../bridge/native_types";

export interface ModelImportRowProps {
  models: ModelCatalogEntry[];
  busy: boolean;
  onImport: (modelId: string, path: string) => void;
}

export function ModelImportRow(p: ModelImportRowProps) {
  const [modelId, setModelId] = useState("small");
  const [path, setPath] = useState("");
  return (
    <div class="model-import-row">
      <select aria-label="Model to import" value={modelId} onChange={(e) => setModelId((e.currentTarget as HTMLSelectElement).value)}>
        {p.models.map((m) => (
          <option key={m.id} value={m.id}>
            {m.label}
          </option>
        ))}
      </select>
      <input
        type="text"
        aria-label="Model file path"
        placeholder="/path/to/ggml-small.bin"
        value={path}
        onInput={(e) => setPath((e.currentTarget as HTMLInputElement).value)}
      />
      <button type="button" disabled={p.busy || path.trim() === ""} onClick={() => p.onImport(modelId, path.trim())}>
        Import
      </button>
    </div>
  );
}
