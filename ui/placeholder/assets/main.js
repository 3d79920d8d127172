// Stand-in page until the real web interface is built: shows which window it runs in and checks the
// command bridge once at load, logging each answer so the whole-program test can read it.
//
// Bridge: a command is posted to the shell's "parlune" message handler as the JSON text
// {"cmd": name, "args": {...}}; the shell replies with the JSON text {"ok":true,"value":...} or
// {"ok":false,"error":"..."}. Events arrive through the listener registry that the shell's user
// script installs before any page script runs.

export function invokeCommand(name, args = {}) {
  const handler = window.webkit?.messageHandlers?.parlune;
  if (!handler) return Promise.reject("Parlune requires the desktop app runtime.");
  return handler.postMessage(JSON.stringify({ cmd: name, args })).then((reply) => {
    const answer = JSON.parse(reply);
    if (answer.ok) return answer.value;
    throw answer.error;
  });
}

export function listenEvent(name, callback) {
  if (typeof window.__parlune_listen !== "function") return () => {};
  return window.__parlune_listen(name, callback);
}

function render(label, line) {
  const root = document.getElementById("root");
  const title = document.createElement("h1");
  title.textContent = "Parlune";
  const detail = document.createElement("p");
  detail.textContent = `Window: ${label}. ${line}`;
  root.replaceChildren(title, detail);
}

async function checkBridge() {
  const label = window.__parlune_window ?? "browser";
  render(label, "Connecting to the desktop shell\u2026");
  try {
    const session = await invokeCommand("start_dictation");
    console.log("parlune-bridge start_dictation ok " + session);
  } catch (error) {
    console.log("parlune-bridge start_dictation failed " + error);
  }
  try {
    await invokeCommand("no_such_command");
    console.log("parlune-bridge no_such_command ok");
  } catch (error) {
    console.log("parlune-bridge no_such_command failed " + error);
  }
  try {
    const stopped = await invokeCommand("stop_dictation");
    console.log("parlune-bridge stop_dictation ok " + stopped);
  } catch (error) {
    console.log("parlune-bridge stop_dictation failed " + error);
  }
  const deepLink = await import("./deeplink.js");
  console.log("parlune-bridge deep-link module " + deepLink.name);
  render(label, "The desktop shell answers.");
}

checkBridge();
