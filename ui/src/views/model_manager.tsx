// The model manager of Settings › Engine: tier cards, the recommendation, confirmations, the
// running download, the full catalogue and the import row. Every control is disabled while a
// model operation or the re-run runs, and a line says why; the operations themselves belong to the
// main window's model state.
import { useEffect, useState } from "preact/hooks";
import type { ModelStateHandle } from "../app/use_model_state";
import { cancelQuirenDownload } from "../bridge/commands";
import { confirmationTexts, modelLabel, previousCatalogEntry, recommendationSummary, tierModelText, type Confirmation } from "../models/model_texts";
import { engineModelId } from "../models/engine_readiness";
import { selectedModel } from "../models/model_names";
import { tierBadges, tierChoice, tierIds, type TierId } from "../models/tiers";
import { useModelDownloadProgress } from "../models/use_model_download_progress";
import "../styles/model_manager.css";
import { DownloadProgressPanel } from "./download_progress_panel";
import { InlineConfirm } from "./inline_confirm";
import { ModelCatalog } from "./model_catalog";
import { ModelImportRow } from "./model_import_row";
import { RecommendCard } from "./recommend_card";
import { TierCard } from "./tier_card";

export function ModelManager({ actions, ...m }: ModelStateHandle) {
  const [confirmation, setConfirmation] = useState<Confirmation | null>(null);
  const [cancelling, setCancelling] = useState(false);
  const [failedId, setFailedId] = useState("");
  const busy = m.busy;
  const downloadingId = m.modelOperation.startsWith("download:") ? m.modelOperation.slice("download:".length) : "";
  const progress = useModelDownloadProgress(downloadingId);
  const running = downloadingId !== "" && (progress.phase === "idle" || progress.phase === "downloading");
  const selectedModelId = selectedModel(m.models, m.status)?.id ?? "";
  const engineModel = engineModelId(m.status);

  useEffect(() => {
    if (busy) setConfirmation(null);
  }, [busy]);
  useEffect(() => {
    setCancelling(false);
    if (downloadingId) setFailedId("");
  }, [downloadingId]);
  useEffect(() => {
    if (progress.phase === "failed" && downloadingId) setFailedId(downloadingId);
  }, [progress.phase, downloadingId]);

  const choose = (tier: TierId) => {
    if (busy) return;
    const choice = tierChoice(tier, m.selectedTier, m.tiers, m.models, engineModel);
    if (choice === "warning" || choice === "download") setConfirmation({ kind: choice, tier, assignment: m.tiers[tier] });
    else if (choice === "switch") void actions.switchTier(tier);
  };
  const confirm = (c: Confirmation) => {
    setConfirmation(null);
    if (c.kind === "delete") void actions.runModelAction("delete", c.model.id);
    else void actions.switchTier(c.tier);
  };
  const cancel = () => {
    setCancelling(true);
    cancelQuirenDownload(downloadingId).catch(() => {});
  };
  const smaller = failedId && !downloadingId ? previousCatalogEntry(failedId, m.models) : null;
  const texts = confirmation && confirmationTexts(confirmation, m.models);

  return (
    <section class="model-manager" aria-label="Model manager">
      <RecommendCard
        summary={recommendationSummary(m.tiers, m.models, m.profile)}
        measuring={m.rerunStatus === "measuring"}
        error={m.rerunStatus === "error" ? m.rerunError : ""}
        busy={busy}
        onRerun={() => void actions.rerunCalibration()}
        onRefresh={() => void actions.refreshNativeState()}
        onWizard={actions.reopenWizard}
      />
      {confirmation && texts && (
        <InlineConfirm title={texts.title} body={texts.body} confirmLabel={texts.confirm} onCancel={() => setConfirmation(null)} onConfirm={() => confirm(confirmation)} />
      )}
      {m.tierChoiceBlocked && <p class="tier-choice-note" id="tier-choice-note">{m.tierChoiceBlocked}</p>}
      <div class="tier-card-row" aria-describedby={m.tierChoiceBlocked ? "tier-choice-note" : undefined}>
        {tierIds.map((tier) => {
          const a = m.tiers[tier];
          return (
            <TierCard
              key={tier}
              tier={tier}
              modelText={tierModelText(a.modelId, m.models)}
              badges={tierBadges(tier, m.selectedTier, m.tiers, m.models, engineModel)}
              modelBusy={busy && m.modelOperation.endsWith(`:${a.modelId}`)}
              disabled={busy}
              onChoose={choose}
            />
          );
        })}
      </div>
      {running && (
        <div class="model-download-progress">
          <p>Downloading {modelLabel(downloadingId, m.models)}…</p>
          <DownloadProgressPanel progress={progress} cancelling={cancelling} onCancel={cancel} />
        </div>
      )}
      {smaller && (
        <div class="download-downgrade-card">
          <p>
            Network trouble? Try the smaller {smaller.label} ({smaller.sizeLabel}) instead.
          </p>
          <button
            type="button"
            disabled={busy}
            onClick={() => {
              setFailedId("");
              void actions.runModelAction("download", smaller.id);
            }}
          >
            Download {smaller.label}
          </button>
        </div>
      )}
      <ModelCatalog
        models={m.models}
        tiers={m.tiers}
        selectedModelId={selectedModelId}
        modelOperation={m.modelOperation}
        busy={busy}
        onSelect={(id) => void actions.runModelAction("select", id)}
        onDelete={(model) => setConfirmation({ kind: "delete", model })}
        onDownload={(id) => void actions.runModelAction("download", id)}
      />
      <ModelImportRow models={m.models} busy={busy} onImport={(id, path) => void actions.importLocalModel(id, path)} />
      {m.status.message && <p class="model-status-message">{m.status.message}</p>}
    </section>
  );
}
