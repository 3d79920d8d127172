// The shell views' module, for the root. It is fetched once the first frame is on screen (Preact runs
// effects after the frame), so a switch to a view later finds it ready; a view asked for before it
// arrives shows as soon as it does.
import { useEffect, useState } from "preact/hooks";

export type ShellViews = typeof import("./shell_views");

let loaded: ShellViews | null = null;
let loading: Promise<ShellViews> | null = null;

export function loadShellViews(): Promise<ShellViews> {
  loading ??= import("./shell_views").then((views) => (loaded = views));
  return loading;
}

export function useShellViews(): ShellViews | null {
  const [views, setViews] = useState<ShellViews | null>(loaded);
  useEffect(() => {
    if (views) return;
    let live = true;
    void loadShellViews().then((v) => live && setViews(v));
    return () => {
      live = false;
    };
  }, []);
  return views;
}
