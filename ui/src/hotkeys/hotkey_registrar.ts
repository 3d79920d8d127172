// Registers the page's global shortcuts one operation at a time. Every operation waits for the one
// before it, so register and unregister requests never interleave; the revision lets only the
// newest update keep its registrations (an outdated one releases what it took).
import type { GlobalShortcutApi, ShortcutEvent } from "../bridge/shell_api";

export type HotkeyRole = "dictation" | "pasteLast";

export interface HotkeyBinding {
  role: HotkeyRole;
  shortcut: string;
}

export interface HotkeyFailure extends HotkeyBinding {
  message: string;
}

export interface HotkeyUpdateResult {
  registered: HotkeyBinding[];
  failures: HotkeyFailure[];
  stale: boolean;
}

export interface ShortcutProbeResult {
  ok: boolean;
  message?: string;
}

const notConfirmed = "The operating system did not confirm the shortcut registration.";

function failureText(error: unknown): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text.trim() !== "" ? text : "Unable to register this global shortcut.";
}

const staleResult = (): HotkeyUpdateResult => ({ registered: [], failures: [], stale: true });

export class HotkeyRegistrar {
  private queue: Promise<unknown> = Promise.resolve();
  private revision = 0;
  private owned = new Map<HotkeyRole, HotkeyBinding>();

  constructor(private readonly api: GlobalShortcutApi) {}

  private enqueue<T>(operation: () => Promise<T>): Promise<T> {
    const next = this.queue.then(operation);
    this.queue = next.catch(() => {});
    return next;
  }

  update(bindings: HotkeyBinding[], handler: (event: ShortcutEvent) => void): Promise<HotkeyUpdateResult> {
    const r = ++this.revision;
    const reduced = reduceBindings(bindings);
    return this.enqueue(async () => {
      await this.releaseOwned();
      if (this.revision !== r) return staleResult();
      const result: HotkeyUpdateResult = { registered: [], failures: [], stale: false };
      for (const binding of reduced) {
        const message = await this.registerOne(binding, handler);
        if (message === null) result.registered.push(binding);
        else result.failures.push({ ...binding, message });
        if (this.revision !== r) {
          await this.releaseOwned();
          return staleResult();
        }
      }
      return result;
    });
  }

  // Registers and verifies one binding; the failure's text, or null when it is ours.
  private async registerOne(binding: HotkeyBinding, handler: (event: ShortcutEvent) => void): Promise<string | null> {
    let registered = false;
    try {
      await this.api.register(binding.shortcut, handler);
      registered = true;
      if (!(await this.api.isRegistered(binding.shortcut))) throw new Error(notConfirmed);
      this.owned.set(binding.role, binding);
      return null;
    } catch (error) {
      if (registered) await this.api.unregister(binding.shortcut).catch(() => {});
      return failureText(error);
    }
  }

  probe(shortcut: string): Promise<ShortcutProbeResult> {
    const text = shortcut.trim();
    return this.enqueue(async () => {
      if (text === "") return { ok: false, message: "Record a shortcut first." };
      if ([...this.owned.values()].some((b) => b.shortcut === text)) return { ok: true };
      try {
        await this.api.register(text, () => {});
      } catch (error) {
        return { ok: false, message: failureText(error) };
      }
      try {
        return (await this.api.isRegistered(text)) ? { ok: true } : { ok: false, message: notConfirmed };
      } catch (error) {
        return { ok: false, message: failureText(error) };
      } finally {
        await this.api.unregister(text).catch(() => {});
      }
    });
  }

  dispose(): Promise<void> {
    ++this.revision;
    return this.enqueue(() => this.releaseOwned());
  }

  private async releaseOwned(): Promise<void> {
    const shortcuts = [...new Set([...this.owned.values()].map((b) => b.shortcut))];
    this.owned.clear();
    for (const shortcut of shortcuts) await this.api.unregister(shortcut).catch(() => {});
  }
}

function reduceBindings(bindings: HotkeyBinding[]): HotkeyBinding[] {
  const seen = new Set<string>();
  const out: HotkeyBinding[] = [];
  for (const b of bindings) {
    const shortcut = b.shortcut.trim();
    if (shortcut === "" || seen.has(shortcut)) continue;
    seen.add(shortcut);
    out.push({ role: b.role, shortcut });
  }
  return out;
}
