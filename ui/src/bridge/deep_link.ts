// The deep-link facility, loaded on demand: the parlune:// URLs the application was opened with.
import { invokeCommand } from "./native_bridge";

export function currentDeepLinks(): Promise<string[] | null> {
  return invokeCommand<string[] | null>("deep_link:get_current");
}
