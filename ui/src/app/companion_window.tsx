// The companion overlay's page: renders the last snapshot the main window sent as a card or a pet,
// sizes its own window, reports its clickable shapes, and turns presses into drags or the menu. It
// keeps no settings and no dictation state; its requests go to the main window as events.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { emitEventTo, listenEvent, type Unsubscribe } from "../bridge/native_bridge";
import { CardLayout } from "../companion/card_layout";
import { CompanionMenu } from "../companion/companion_menu";
import { buildCompanionSnapshot, restingSnapshotInput, type CompanionSnapshot } from "../companion/companion_snapshot";
import { OverlayGestures } from "../companion/overlay_gestures";
import {
  companionWindowSize,
  elapsedText,
  hitShapeReport,
  HitShapeReporter,
  overlayTimings,
  silentBands,
  windowSizeKey,
  type Box,
} from "../companion/overlay_layout";
import {
  applyNativePanel,
  askMain,
  hideOverlay,
  onOverlayDragEnded,
  onOverlayMoved,
  resizeOverlay,
  sendHitShapes,
  settleOverlay,
  startOverlayDrag,
} from "../companion/overlay_window_ops";
import { PetLayout } from "../companion/pet_layout";

export const initialSnapshot: CompanionSnapshot = buildCompanionSnapshot(restingSnapshotInput);

function boxOf(element: HTMLElement | null): Box | null {
  if (!element) return null;
  const r = element.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

// Releasing a captured pointer or swapping the layout under it also reports a leave; only a pointer
// that really left the window counts.
const outsidePage = (e: PointerEvent) => e.clientX < 0 || e.clientY < 0 || e.clientX >= window.innerWidth || e.clientY >= window.innerHeight;

const gestureFree = (target: EventTarget | null) => target instanceof Element && target.closest("[data-gesture-free]") !== null;

function subscribeAll(subscriptions: Array<Promise<Unsubscribe>>): () => void {
  return () => subscriptions.forEach((s) => s.then((stop) => stop()).catch(() => {}));
}

export function CompanionWindow() {
  const [snapshot, setSnapshot] = useState<CompanionSnapshot>(initialSnapshot);
  const [bands, setBands] = useState<number[]>(silentBands);
  const [now, setNow] = useState(() => Date.now());
  const [menuOpen, setMenuOpen] = useState(false);
  const avatarRef = useRef<HTMLDivElement>(null);
  const bubbleRef = useRef<HTMLDivElement>(null);
  const sizeKey = useRef("");
  const closeTimer = useRef<number | null>(null);
  const reporter = useMemo(() => new HitShapeReporter(sendHitShapes), []);
  const gestures = useMemo(
    () =>
      new OverlayGestures({
        startDrag: startOverlayDrag,
        openMenu: () => setMenuOpen(true),
        settle: settleOverlay,
        setTimer: (run, ms) => window.setTimeout(run, ms),
        clearTimer: (id) => window.clearTimeout(id),
      }),
    [],
  );
  const { displayMode: mode, phase } = snapshot;

  useEffect(() => {
    applyNativePanel();
    const up = () => gestures.pointerUpAnywhere();
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", up);
    const snapshots = listenEvent<CompanionSnapshot>("companion-state", (e) => setSnapshot(e.payload));
    // A snapshot the main page sent before this page listened was lost: it sends its last one again.
    snapshots.then(() => emitEventTo("main", "companion-ready", {})).catch(() => {});
    const stop = subscribeAll([
      snapshots,
      listenEvent<{ bands?: number[] }>("companion-audio-levels", (e) => {
        const next = e.payload?.bands;
        if (Array.isArray(next) && next.length > 0) setBands(next);
      }),
      listenEvent<boolean>("companion-pointer", (e) => (e.payload ? cancelClose() : scheduleClose())),
      onOverlayMoved(() => gestures.windowMoved()),
      onOverlayDragEnded(up),
    ]);
    return () => {
      stop();
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", up);
      gestures.dispose();
      cancelClose();
    };
  }, []);

  useEffect(() => {
    if (phase !== "recording") {
      setBands(silentBands());
      return;
    }
    setMenuOpen(false);
    setNow(Date.now());
    const clock = window.setInterval(() => setNow(Date.now()), overlayTimings.clockRefresh);
    return () => window.clearInterval(clock);
  }, [phase]);

  useLayoutEffect(() => {
    const key = windowSizeKey(mode, phase, menuOpen);
    if (key !== sizeKey.current) {
      sizeKey.current = key;
      const { width, height } = companionWindowSize(mode, phase, menuOpen);
      resizeOverlay(width, height);
    }
    const report = () => reporter.report(hitShapeReport(mode, phase, menuOpen, boxOf(avatarRef.current), boxOf(bubbleRef.current)));
    report();
    const again = window.setTimeout(report, overlayTimings.hitReReport);
    window.addEventListener("resize", report);
    return () => {
      window.clearTimeout(again);
      window.removeEventListener("resize", report);
    };
  }, [mode, phase, menuOpen]);

  useEffect(() => {
    if (!menuOpen) return;
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && closeMenu();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [menuOpen]);

  function cancelClose() {
    if (closeTimer.current !== null) window.clearTimeout(closeTimer.current);
    closeTimer.current = null;
  }
  function scheduleClose() {
    cancelClose();
    closeTimer.current = window.setTimeout(closeMenu, overlayTimings.menuCloseDelay);
  }
  function closeMenu() {
    cancelClose();
    setMenuOpen(false);
  }
  const hide = () => {
    closeMenu();
    hideOverlay();
  };
  const item = (run: () => void) => () => {
    closeMenu();
    run();
  };

  const layoutProps = { snapshot, bands, elapsed: elapsedText(now, snapshot.recordingStartedAt), onHide: hide };
  return (
    <div
      class={`companion-root companion-shell companion-shell--${phase} companion-shell--${mode}`}
      data-motion={snapshot.motion}
      data-phase={phase}
      aria-label="Parlune floating recording status"
      onPointerDown={(e) => {
        if (e.button !== 0 || gestureFree(e.target)) return;
        // Moves that leave the small window while the button is held still belong to this press.
        e.currentTarget.setPointerCapture?.(e.pointerId);
        gestures.pointerDown(e.screenX, e.screenY);
      }}
      onPointerMove={(e) => gestures.pointerMove(e.screenX, e.screenY)}
      onPointerUp={() => gestures.pointerUp()}
      onPointerCancel={() => gestures.pointerUp()}
      onPointerLeave={(e) => menuOpen && outsidePage(e) && scheduleClose()}
      onPointerEnter={cancelClose}
    >
      {menuOpen ? (
        <CompanionMenu
          onShowMain={item(() => askMain("companion-show-main"))}
          onSettings={item(() => askMain("companion-open-settings"))}
          onHide={hide}
          onDismiss={closeMenu}
        />
      ) : mode === "pet" ? (
        <PetLayout {...layoutProps} avatarRef={avatarRef} bubbleRef={bubbleRef} />
      ) : (
        <CardLayout {...layoutProps} />
      )}
    </div>
  );
}
