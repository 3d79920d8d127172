// The desktop shell as the page tests play it, installed before any page script runs: the event
// channel and the command bridge. Each test describes its shell with a function that runs in the
// page and returns { answers, failing, held }. Every command is recorded in window.__calls; a failing
// one answers with its error text; a held one waits in window.__pending[name] until the test calls
// its answer(value) or fail(error); any other answers from `answers` (null when absent). Events are
// delivered with window.__fire(event, payload).

function fakeShellEvents(label) {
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

function fakeCommandBridge({ answers = {}, failing = {}, held = [] }) {
  window.__pending = {};
  const reply = (answer) => JSON.stringify(answer);
  window.webkit = {
    messageHandlers: {
      parlune: {
        postMessage: (message) => {
          const call = JSON.parse(message);
          window.__calls.push(call);
          if (Object.hasOwn(failing, call.cmd)) return Promise.resolve(reply({ ok: false, error: failing[call.cmd] }));
          if (!held.includes(call.cmd)) return Promise.resolve(reply({ ok: true, value: answers[call.cmd] ?? null }));
          return new Promise((resolve) => {
            window.__pending[call.cmd] = {
              answer: (value = null) => resolve(reply({ ok: true, value })),
              fail: (error) => resolve(reply({ ok: false, error })),
            };
          });
        },
      },
    },
  };
}

// `shell(arg)` is the test's own description of the shell; `arg` must survive JSON.
export async function installFakeShell(page, label, shell, arg) {
  await page.addInitScript(fakeShellEvents, label);
  await page.addInitScript(`(${fakeCommandBridge})((${shell})(${JSON.stringify(arg) ?? ""}));`);
}
