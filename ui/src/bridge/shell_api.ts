// The shell's own operations as the pages use them: window handles by label, monitors, the
// application version and global shortcuts. Each is a named operation of the command bridge
// ("facility:operation") that the shell checks against its access table before running it.
import { currentWindowLabel, invokeCommand, isDesktopRuntime, listenEvent, type Unsubscribe } from "./native_bridge";

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface Monitor {
  name: string | null;
  position: PhysicalPosition;
  size: PhysicalSize;
  workArea: { position: PhysicalPosition; size: PhysicalSize };
  scaleFactor: number;
}

export const windowMovedEvent = "shell://window-moved";
export const globalShortcutEvent = "shell://global-shortcut";

export interface WindowHandle {
  label: string;
  show(): Promise<void>;
  hide(): Promise<void>;
  setFocus(): Promise<void>;
  unminimize(): Promise<void>;
  setSize(width: number, height: number): Promise<void>;
  setPosition(x: number, y: number): Promise<void>;
  outerPosition(): Promise<PhysicalPosition>;
  outerSize(): Promise<PhysicalSize>;
  isVisible(): Promise<boolean>;
  startDragging(): Promise<void>;
  // Moves of this page's own window, in physical pixels.
  onMoved(handler: (position: PhysicalPosition) => void): Promise<Unsubscribe>;
}

export function windowHandle(label: string = currentWindowLabel()): WindowHandle {
  const op = <T = void>(name: string, extra: Record<string, unknown> = {}) =>
    invokeCommand<T>(`window:${name}`, { label, ...extra });
  return {
    label,
    show: () => op("show"),
    hide: () => op("hide"),
    setFocus: () => op("set_focus"),
    unminimize: () => op("unminimize"),
    setSize: (width, height) => op("set_size", { width, height }),
    setPosition: (x, y) => op("set_position", { x: Math.round(x), y: Math.round(y) }),
    outerPosition: () => op<PhysicalPosition>("outer_position"),
    outerSize: () => op<PhysicalSize>("outer_size"),
    isVisible: () => op<boolean>("is_visible"),
    startDragging: () => op("start_dragging"),
    onMoved: (handler) =>
      listenEvent<PhysicalPosition & { label: string }>(windowMovedEvent, (envelope) => {
        if (envelope.payload?.label === label) handler({ x: envelope.payload.x, y: envelope.payload.y });
      }),
  };
}

export function availableMonitors(): Promise<Monitor[]> {
  return invokeCommand("window:available_monitors", { label: currentWindowLabel() });
}

export function currentMonitor(label: string = currentWindowLabel()): Promise<Monitor | null> {
  return invokeCommand("window:current_monitor", { label });
}

// The build's version text, "0.0.0-dev" when the build has none.
export function buildVersion(): string {
  return __PARLUNE_VERSION__ || "0.0.0-dev";
}

export async function readAppVersion(): Promise<string> {
  if (!isDesktopRuntime()) return buildVersion();
  try {
    return await invokeCommand<string>("app:version");
  } catch {
    return buildVersion();
  }
}

export interface ShortcutEvent {
  shortcut: string;
  id: number;
  state: "Pressed" | "Released";
}

// Handlers by registration channel; the shell tags every press and release with the channel the
// registration was made on, so a re-registration never reaches an old handler.
const channels = new Map<number, (event: ShortcutEvent) => void>();
const channelOf = new Map<string, number>();
let nextChannel = 1;
let shortcutListener: Promise<Unsubscribe> | null = null;

function ensureShortcutListener(): Promise<Unsubscribe> {
  shortcutListener ??= listenEvent<ShortcutEvent & { channel: number }>(globalShortcutEvent, (envelope) => {
    const { channel, shortcut, id, state } = envelope.payload;
    channels.get(channel)?.({ shortcut, id, state });
  }).catch((error) => {
    shortcutListener = null;
    throw error;
  });
  return shortcutListener;
}

export interface GlobalShortcutApi {
  register(shortcut: string, handler: (event: ShortcutEvent) => void): Promise<void>;
  unregister(shortcut: string): Promise<void>;
  isRegistered(shortcut: string): Promise<boolean>;
}

export const globalShortcuts: GlobalShortcutApi = {
  async register(shortcut, handler) {
    await ensureShortcutListener();
    const channel = nextChannel++;
    channels.set(channel, handler);
    try {
      await invokeCommand("global_shortcut:register", { shortcuts: [shortcut], channel });
    } catch (error) {
      channels.delete(channel);
      throw error;
    }
    channelOf.set(shortcut, channel);
  },
  async unregister(shortcut) {
    await invokeCommand("global_shortcut:unregister", { shortcuts: [shortcut] });
    const channel = channelOf.get(shortcut);
    if (channel !== undefined) channels.delete(channel);
    channelOf.delete(shortcut);
  },
  isRegistered(shortcut) {
    return invokeCommand<boolean>("global_shortcut:is_registered", { shortcut });
  },
};
