// The shell's event channel as the page sees it, for page tests that stand in for the desktop shell:
// the window's label, listen/unlisten, and window.__fire(event, payload) to deliver an event. Run it as
// an init script before the test's own fake of the commands.
export function fakeShellEvents(label) {
  window.__calls = [];
  const listeners = new Map();
  Object.defineProperty(window, "__parlune_window", { value: label });
  Object.defineProperty(window, "__parlune_listen", {
    value: (event, callback) => {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event).add(callback);
      return () => listeners.get(event).delete(callback);
    },
  });
  window.__fire = (event, payload) => {
    for (const callback of listeners.get(event) ?? []) callback({ event, id: 1, payload });
  };
}
