// Runs a frame callback only while the picture is visible: the page shown and the element on
// screen. Frames come on display frames, or after the delay the caller asks for when nothing moves
// quickly. A pause drops the time in between, so the animation resumes without a jump.
export function runWhileVisible(element: Element, frame: (dt: number) => void, nextDelay: () => number = () => 0): () => void {
  let onScreen = true;
  let handle = 0;
  let timer = 0;
  let last: number | null = null;
  const visible = () => onScreen && document.visibilityState !== "hidden";
  const schedule = () => {
    const delay = nextDelay();
    if (delay <= 0) handle = requestAnimationFrame(tick);
    else timer = window.setTimeout(() => ((timer = 0), (handle = requestAnimationFrame(tick))), delay * 1000);
  };
  const tick = (now: number) => {
    handle = 0;
    if (!visible()) return;
    const dt = last === null ? 0 : (now - last) / 1000;
    last = now;
    frame(dt);
    schedule();
  };
  const resume = () => {
    if (!visible() || handle || timer) return;
    last = null;
    handle = requestAnimationFrame(tick);
  };
  const pause = () => {
    if (handle) cancelAnimationFrame(handle);
    if (timer) window.clearTimeout(timer);
    handle = 0;
    timer = 0;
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
