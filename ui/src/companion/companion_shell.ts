// The companion's window operations through the shell bridge, in the shapes the delivery and the
// placement expect. A window that the shell does not know answers its first operation with an error.
import { emitEventTo, invokeCommand } from "../bridge/native_bridge";
import { availableMonitors, windowHandle, type Monitor } from "../bridge/shell_api";
import type { CompanionWindowOps } from "./companion_delivery";
import { companionStateEvent } from "./companion_delivery";
import type { Area, MainWindowPlace } from "./companion_placement";
import type { CompanionSnapshot } from "./companion_snapshot";

export const companionLabel = "companion";

export function workAreaOf(monitor: Monitor): Area {
  const { position, size } = monitor.workArea;
  return { x: position.x, y: position.y, width: size.width, height: size.height };
}

// Room for the window manager's title bar, which the shell's sizes leave out (logical pixels).
const titleBarAllowance = 40;

// The main window as the page in it sees itself: its frame from the shell, its top bar from the page
// (the title bar alone while no top bar is shown, as in the setup wizard).
async function mainWindowPlace(): Promise<MainWindowPlace | null> {
  const main = windowHandle("main");
  if (!(await main.isVisible())) return null;
  const [position, size] = await Promise.all([main.outerPosition(), main.outerSize()]);
  const scale = window.devicePixelRatio || 1;
  const topBarBottom = document.querySelector(".topbar")?.getBoundingClientRect().bottom ?? 0;
  const allowance = titleBarAllowance * scale;
  return {
    frame: { x: position.x, y: position.y, width: size.width, height: size.height + allowance },
    topBar: { x: position.x, y: position.y, width: size.width, height: allowance + Math.max(0, topBarBottom) * scale },
  };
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
    mainWindow: mainWindowPlace,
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
