// Carries out a start-at-login choice that is still pending. Only an answer that shows the system
// took the request clears the pending flag; anything else, failures included, leaves it set so the
// next start or the next completed setup tries again. Nothing here reaches the user.
export interface PendingLaunchDeps {
  desktop(): boolean;
  pending(): boolean;
  setLaunchAtLogin(enabled: boolean): Promise<string>;
  clearPending(): void;
}

const settledAnswers = new Set(["enabled", "requiresApproval", "disabledByWindows"]);

export async function applyPendingLaunchAtLogin(deps: PendingLaunchDeps): Promise<void> {
  if (!deps.desktop() || !deps.pending()) return;
  let answer: unknown;
  try {
    answer = await deps.setLaunchAtLogin(true);
  } catch {
    return;
  }
  if (typeof answer === "string" && settledAnswers.has(answer)) deps.clearPending();
}
