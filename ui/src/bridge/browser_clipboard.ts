// Copying in the web preview: the asynchronous clipboard when the browser offers it, else a hidden
// text area and the document's copy command. The user's focus and selection are put back afterwards.

export function copyViaHiddenTextarea(text: string): boolean {
  if (typeof document === "undefined" || !document.body || typeof document.execCommand !== "function") return false;
  const area = document.createElement("textarea");
  area.value = text;
  area.readOnly = true;
  area.style.position = "fixed";
  area.style.top = "-1000px";
  area.style.left = "-1000px";
  area.style.opacity = "0";
  const focused = document.activeElement as HTMLElement | null;
  const selection = document.getSelection();
  const range = selection && selection.rangeCount > 0 ? selection.getRangeAt(0) : null;
  document.body.appendChild(area);
  try {
    area.select();
    return document.execCommand("copy");
  } catch {
    return false;
  } finally {
    area.remove();
    focused?.focus?.();
    if (selection && range) {
      selection.removeAllRanges();
      selection.addRange(range);
    }
  }
}

export async function copyToBrowserClipboard(text: string): Promise<void> {
  const clipboard = globalThis.navigator?.clipboard;
  if (clipboard && typeof clipboard.writeText === "function") {
    try {
      await clipboard.writeText(text);
      return;
    } catch {
      if (copyViaHiddenTextarea(text)) return;
      throw new Error("Clipboard copy was blocked by the browser preview. Use the desktop app or grant clipboard permission.");
    }
  }
  if (copyViaHiddenTextarea(text)) return;
  throw new Error("Clipboard copy is not available in this preview.");
}
