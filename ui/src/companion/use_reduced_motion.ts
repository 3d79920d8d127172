// The system's reduced-motion wish, followed live.
import { useEffect, useState } from "preact/hooks";

const query = "(prefers-reduced-motion: reduce)";

export function useReducedMotion(): boolean {
  const media = typeof window !== "undefined" && window.matchMedia ? window.matchMedia(query) : null;
  const [reduced, setReduced] = useState(() => media?.matches ?? false);
  useEffect(() => {
    if (!media) return;
    const update = () => setReduced(media.matches);
    media.addEventListener("change", update);
    update();
    return () => media.removeEventListener("change", update);
  }, []);
  return reduced;
}
