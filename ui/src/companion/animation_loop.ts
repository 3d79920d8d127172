// Runs a frame callback on display frames only while the picture is visible: the page shown and the
// element on screen. A pause drops the time in between, so the animation resumes without a jump.
export function runWhileVisible(element: Element, frame: (dt: number) => void): () => void {
  let onScreen = true;
  let handle = 0;
  let last: number | null = null;
  const visible = () => onScreen && document.visibilityState !== "hidden";
  const tick = (now: number) => {
    handle = 0;
    if (!visible()) return;
    const dt = last === null ? 0 : (now - last) / 1000;
    last = now;
    frame(dt);
    handle = requestAnimationFrame(tick);
  };
  const resume = () => {
    if (!visible() || handle) return;
    last = null;
    handle = requestAnimationFrame(tick);
  };
  const pause = () => {
    if (handle) cancelAnimationFrame(handle);
    handle = 0;
  };
  const observer =
    typeof IntersectionObserver === "function"
      ? new IntersectionObserver((entries) => {
          onScreen = entries.some((e) => e.isIntersecting);
          if (onScreen) resume();
          else pause();
        })
      : null;
  observer?.observe(element);
  const onVisibility = () => (visible() ? resume() : pause());
  document.addEventListener("visibilitychange", onVisibility);
  resume();
  return () => {
    pause();
    observer?.disconnect();
    document.removeEventListener("visibilitychange", onVisibility);
  };
}
