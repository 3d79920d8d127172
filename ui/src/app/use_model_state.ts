// The model state the main window holds for the model manager and the workbench's tier picker: the
// tiers, the running model operation and the calibration re-run, next to the engine status,
// catalogue and hardware profile that the window already holds for dictation. The operations read
// everything through getters that see the newest values, because one operation spans several awaits.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { runnableTiers } from "../bridge/commands";
import { errorText } from "../bridge/native_bridge";
import type { HardwareProfile, ModelCatalogEntry, QuirenStatus, RunnableTiers } from "../bridge/native_types";
import * as ops from "../models/model_operations";
import { defaultTiers, type TierId } from "../models/tiers";

export interface ModelStateOptions {
  status: QuirenStatus;
  setStatus: (status: QuirenStatus) => void;
  models: ModelCatalogEntry[];
  setModels: (models: ModelCatalogEntry[]) => void;
  profile: HardwareProfile | null;
  setProfile: (profile: HardwareProfile) => void;
  selectedTier: TierId;
  setSelectedTier: (tier: TierId) => void;
  setStatusMessage: (text: string) => void;
  reopenWizard: () => void;
  // The shell's own refresh of the native state, which the model manager offers as a button.
  refreshNativeState: () => Promise<void>;
}

interface HeldState {
  tiers: RunnableTiers;
  modelOperation: string;
  rerunStatus: ops.RerunStatus;
  rerunError: string;
}

export function useModelState(options: ModelStateOptions) {
  const [held, setHeld] = useState<HeldState>(() => ({ tiers: defaultTiers(), modelOperation: "", rerunStatus: "idle", rerunError: "" }));
  const latestHeld = useRef(held);
  // The window's values as of the last render, overwritten at once by the operations' own writes.
  const shared = useRef({ status: options.status, models: options.models, selectedTier: options.selectedTier });
  shared.current = { status: options.status, models: options.models, selectedTier: options.selectedTier };
  const opts = useRef(options);
  opts.current = options;
  const live = useRef(true);

  const ctx = useMemo(() => {
    const put = (patch: Partial<HeldState>) => {
      if (!live.current) return;
      latestHeld.current = { ...latestHeld.current, ...patch };
      setHeld(latestHeld.current);
    };
    const when = <T,>(apply: (value: T) => void) => (value: T) => live.current && apply(value);
    const shell: ops.ModelShell = {
      status: () => shared.current.status,
      setStatus: when((status) => ((shared.current.status = status), opts.current.setStatus(status))),
      models: () => shared.current.models,
      setModels: when((models) => ((shared.current.models = models), opts.current.setModels(models))),
      setProfile: when((profile) => opts.current.setProfile(profile)),
      tiers: () => latestHeld.current.tiers,
      setTiers: (tiers) => put({ tiers }),
      selectedTier: () => shared.current.selectedTier,
      setSelectedTier: when((tier) => ((shared.current.selectedTier = tier), opts.current.setSelectedTier(tier))),
      modelOperation: () => latestHeld.current.modelOperation,
      setModelOperation: (modelOperation) => put({ modelOperation }),
      setMessage: when((text) => opts.current.setStatusMessage(text)),
      rerunStatus: () => latestHeld.current.rerunStatus,
      setRerun: (rerunStatus, rerunError) => put({ rerunStatus, rerunError }),
    };
    return ops.bridgeContext(shell);
  }, []);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const actions = useMemo(
    () => ({
      runModelAction: (action: ops.ModelAction, modelId: string) => ops.runModelAction(ctx, action, modelId),
      importLocalModel: (modelId: string, path: string) => ops.importLocalModel(ctx, modelId, path),
      refreshNativeState: () => opts.current.refreshNativeState(),
      // The shell loads the stored tiers whenever the on-device mode becomes current.
      loadTiers: () =>
        runnableTiers()
          .then((tiers) => ctx.shell.setTiers(tiers))
          .catch((error) => ctx.shell.setMessage(errorText(error, "Unable to load local engine tier cache."))),
      switchTier: (tier: TierId) => ops.switchTier(ctx, tier),
      setTiers: (tiers: RunnableTiers) => ctx.shell.setTiers(tiers),
      rerunCalibration: () => ops.rerunCalibration(ctx),
      reopenWizard: () => opts.current.reopenWizard(),
    }),
    [ctx],
  );
  const { status, models, profile, selectedTier } = options;
  // While a model operation or the re-run is under way, every tier choice is disabled, and says why.
  const busy = ops.modelWorkRunning(held.modelOperation, held.rerunStatus);
  const tierChoiceBlocked = ops.tierChoiceBlockedReason(held.modelOperation, held.rerunStatus, models);
  return { ...held, status, models, profile, selectedTier, busy, tierChoiceBlocked, actions };
}

export type ModelStateHandle = ReturnType<typeof useModelState>;
