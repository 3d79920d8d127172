// The switch of the whole-program checks (set by the shell for tests only) and the page's first
// check line, which the page start logs before it reports its first view to the shell.

export function selfTestRequested(): boolean {
  return typeof window !== "undefined" && (window as unknown as { __parlune_selftest?: boolean }).__parlune_selftest === true;
}

// Whether the window was already on screen before the page reported its first view.
export function logPageStart(label: string): void {
  if (selfTestRequested()) console.log(`parlune-selftest start ${label} ${document.visibilityState}`);
}
