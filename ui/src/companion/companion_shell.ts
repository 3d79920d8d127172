// The companion's window operations through the shell bridge, in the shapes the delivery and the
// placement expect. A window that the shell does not know answers its first operation with an error.
import { emitEventTo, invokeCommand } from "../bridge/native_bridge";
import { availableMonitors, windowHandle, type Monitor } from "../bridge/shell_api";
import type { CompanionWindowOps } from "./companion_delivery";
import { companionStateEvent } from "./companion_delivery";
import type { Area } from "./companion_placement";
import type { CompanionSnapshot } from "./companion_snapshot";

export const companionLabel = "companion";

export function workAreaOf(monitor: Monitor): Area {
  const { position, size } = monitor.workArea;
  return { x: position.x, y: position.y, width: size.width, height: size.height };
}

export function companionWindowOps(): CompanionWindowOps {
  const handle = windowHandle(companionLabel);
  return {
    show: handle.show,
    hide: handle.hide,
    outerSize: handle.outerSize,
    setPosition: handle.setPosition,
    workAreas: async () => (await availableMonitors()).map(workAreaOf),
    primaryWorkArea: async () => {
      const monitor = await invokeCommand<Monitor | null>("window:primary_monitor", { label: companionLabel }).catch(() => null);
      return monitor ? workAreaOf(monitor) : null;
    },
  };
}

export async function findCompanionWindow(): Promise<CompanionWindowOps | null> {
  try {
    await windowHandle(companionLabel).isVisible();
    return companionWindowOps();
  } catch {
    return null;
  }
}

export function emitCompanionState(snapshot: CompanionSnapshot): Promise<void> {
  return emitEventTo(companionLabel, companionStateEvent, snapshot);
}
