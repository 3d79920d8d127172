// The deep-link facility, loaded on demand: the parlune:// URLs the application was opened with,
// and those of later launches while it runs.
import { invokeCommand, listenEvent, type Unsubscribe } from "./native_bridge";

export const openUrlEvent = "shell://deep-link";

export function currentDeepLinks(): Promise<string[] | null> {
  return invokeCommand<string[] | null>("deep_link:get_current");
}

// Calls `handler` with the links of every later launch that brings some.
export function onOpenUrl(handler: (urls: string[]) => void): Promise<Unsubscribe> {
  return listenEvent<string[]>(openUrlEvent, (envelope) => handler(envelope.payload));
}
