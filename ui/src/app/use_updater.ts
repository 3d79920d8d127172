// The root's update state (`useUpdater`): one store for the page's life, driven by the native
// updater's commands, and in the desktop runtime by its announcements until the page goes away.
import { useEffect, useMemo, useState } from "preact/hooks";
import { updaterCheckNow, updaterInstall } from "../bridge/commands";
import { isDesktopRuntime, listenEvent } from "../bridge/native_bridge";
import { UpdaterStore, type UpdaterView } from "../updates/updater_store";

export const updateAvailableEvent = "parlune://update-available";

export interface Updater extends UpdaterView {
  checkForUpdates: () => void;
  installAvailableUpdate: () => void;
  dismissUpdateNotice: () => void;
  setVersionAside: (version: string) => void;
}

export function useUpdater(): Updater {
  const store = useMemo(() => new UpdaterStore({ checkNow: updaterCheckNow, install: updaterInstall }), []);
  const [view, setView] = useState(() => store.getView());
  useEffect(() => store.subscribe(setView), [store]);
  useEffect(() => {
    if (!isDesktopRuntime()) return;
    const listening = listenEvent(updateAvailableEvent, (e) => store.announce(e.payload)).catch(() => () => {});
    return () => void listening.then((unsubscribe) => unsubscribe());
  }, [store]);
  return useMemo(
    () => ({
      ...view,
      checkForUpdates: () => void store.checkForUpdates(),
      installAvailableUpdate: () => void store.installAvailableUpdate(),
      dismissUpdateNotice: () => store.dismissUpdateNotice(),
      setVersionAside: (version: string) => store.setVersionAside(version),
    }),
    [view, store],
  );
}
