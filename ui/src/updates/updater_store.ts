// The main window's update state for the page's life: checks on demand, the installation, the
// native side's announcements, and the one version the user set aside. The native calls come in
// as functions, so the store runs without a bridge (tests, the web preview's own answers).
//
// A check or an install is not started twice at once; the buttons are disabled then as well, but
// a click that arrives before the render that disables them must not start a second one.
import {
  checkAnswered,
  checkFailed,
  checkFoundUpdate,
  checkStarted,
  idleUpdateState,
  installFailed,
  installReturned,
  installRuns,
  installStarted,
  readUpdateInfo,
  updateAnnounced,
  updateBusy,
  type UpdateInfo,
  type UpdateState,
} from "./update_state";

export interface UpdaterCalls {
  checkNow: () => Promise<unknown>;
  install: () => Promise<unknown>;
}

export interface UpdaterView {
  state: UpdateState;
  // Set aside with "Not this version" or the banner's close button; only the banner hides it.
  setAsideVersion: string | null;
}

type Listener = (view: UpdaterView) => void;

export class UpdaterStore {
  private view: UpdaterView = { state: idleUpdateState, setAsideVersion: null };
  // The newest update the native side announced or a check found; it stays known for the page's life.
  private known: UpdateInfo | null = null;
  private readonly listeners = new Set<Listener>();

  constructor(private readonly calls: UpdaterCalls) {}

  getView(): UpdaterView {
    return this.view;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // "parlune://update-available": a payload that is not an update is ignored.
  announce(payload: unknown): void {
    const info = readUpdateInfo(payload);
    if (!info) return;
    this.known = info;
    this.setState(updateAnnounced(this.view.state, info));
  }

  async checkForUpdates(): Promise<void> {
    if (updateBusy(this.view.state)) return;
    this.setState(checkStarted());
    try {
      const answer = await this.calls.checkNow();
      this.known = checkFoundUpdate(answer) ?? this.known;
      this.setState(checkAnswered(this.view.state, answer, this.known));
    } catch (error) {
      this.setState(checkFailed(this.view.state, error, this.known));
    }
  }

  async installAvailableUpdate(): Promise<void> {
    if (installRuns(this.view.state)) return;
    this.setState(installStarted(this.view.state));
    try {
      await this.calls.install();
      this.setState(installReturned(this.view.state));
    } catch (error) {
      this.setState(installFailed(error));
    }
  }

  dismissUpdateNotice(): void {
    this.setState(idleUpdateState);
  }

  setVersionAside(version: string): void {
    this.update({ ...this.view, setAsideVersion: version });
  }

  private setState(state: UpdateState): void {
    if (state !== this.view.state) this.update({ ...this.view, state });
  }

  private update(view: UpdaterView): void {
    this.view = view;
    for (const listener of this.listeners) listener(view);
  }
}
