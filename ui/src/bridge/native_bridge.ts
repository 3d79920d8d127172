// The page's end of the shell bridge: command calls and the event channel. The shell's user script
// installs the window label and the listener registry before any page script runs; commands go to
// the "parlune" message handler as JSON text and come back as {"ok":..., "value"|"error"} text.
// Nothing here is cached: the runtime test is made on every call, so a page never acts on a stale
// answer.

export interface EventEnvelope<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unsubscribe = () => void;

interface MessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface ShellGlobals {
  __parlune_window?: string;
  __parlune_listen?: (event: string, callback: (envelope: EventEnvelope) => void) => Unsubscribe;
  __PARLUNE_RUNTIME__?: boolean;
  webkit?: { messageHandlers?: { parlune?: MessageHandler } };
}

function shellWindow(): (Window & ShellGlobals) | undefined {
  return typeof window === "undefined" ? undefined : (window as Window & ShellGlobals);
}

function bridgeHandler(): MessageHandler | undefined {
  return shellWindow()?.webkit?.messageHandlers?.parlune;
}

// True inside the desktop shell: its runtime flag on the global object, or its bridge on the window.
export function isDesktopRuntime(): boolean {
  const g = globalThis as typeof globalThis & ShellGlobals;
  if (g.__PARLUNE_RUNTIME__ === true) return true;
  const w = shellWindow();
  if (!w) return false;
  return Boolean(w.webkit?.messageHandlers?.parlune);
}

// The stricter test of the cue player: the window itself owns the shell's window metadata (defined
// by the shell's user script) and the message handler is present.
export function ownsDesktopBridge(): boolean {
  const w = shellWindow();
  if (!w) return false;
  return Object.prototype.hasOwnProperty.call(w, "__parlune_window") && Boolean(bridgeHandler());
}

// The label of the window this page runs in; "main" outside the shell.
export function currentWindowLabel(): string {
  const label = shellWindow()?.__parlune_window;
  return typeof label === "string" && label.length > 0 ? label : "main";
}

export function invokeCommand<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = bridgeHandler();
  if (!handler) return Promise.reject("The desktop bridge is unavailable.");
  let message: string;
  try {
    message = JSON.stringify({ cmd: name, args });
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
  return handler.postMessage(message).then((reply) => {
    const answer = typeof reply === "string" ? JSON.parse(reply) : reply;
    if (answer && answer.ok === true) return answer.value as T;
    throw answer && typeof answer.error === "string" ? answer.error : "The desktop bridge gave no answer.";
  });
}

// Subscribes, and asks the shell to allow it; a refusal ends the subscription and is the promise's
// error. The handler is registered before the shell is asked, because the shell answers a new
// listener by sending what it already announced (an update found before this page listened).
// `target` narrows delivery to events sent to one window (only events for this window reach its
// page anyway, so any other target hears nothing).
export async function listenEvent<T = unknown>(
  event: string,
  handler: (envelope: EventEnvelope<T>) => void,
  target?: string,
): Promise<Unsubscribe> {
  const listen = shellWindow()?.__parlune_listen;
  if (typeof listen !== "function") return () => {};
  const heard = target === undefined || target === currentWindowLabel();
  const unsubscribe = heard ? listen(event, handler as (envelope: EventEnvelope) => void) : () => {};
  try {
    await invokeCommand("event:listen", { event });
  } catch (error) {
    unsubscribe();
    throw error;
  }
  return unsubscribe;
}

export function emitEvent(event: string, payload?: unknown): Promise<void> {
  return invokeCommand<void>("event:emit", { event, payload: payload ?? null });
}

export function emitEventTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invokeCommand<void>("event:emit_to", { target, event, payload: payload ?? null });
}

// A failure as one user text: an error's message, a text as it is, else the caller's fallback.
export function errorText(error: unknown, fallback: string): string {
  if (error instanceof Error && error.message) return error.message;
  if (typeof error === "string" && error.length > 0) return error;
  return fallback;
}
