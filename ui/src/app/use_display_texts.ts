// The text table of the display language for a view. A language whose table is still loading keeps
// the texts shown before (never a flash of English), and the view draws again once it arrives.
import { useEffect, useRef, useState } from "preact/hooks";
import { loadedTextsFor, loadTextsFor, type Texts } from "../texts/display_languages";
import { en } from "../texts/texts_en";

export function useDisplayTexts(locale: unknown): Texts {
  const [, setArrived] = useState(0);
  const loaded = loadedTextsFor(locale);
  const shown = useRef<Texts>(loaded ?? en);
  if (loaded) shown.current = loaded;
  useEffect(() => {
    if (loaded) return;
    let live = true;
    void loadTextsFor(locale).then(() => live && setArrived((n) => n + 1));
    return () => {
      live = false;
    };
  }, [locale, loaded]);
  return shown.current;
}
