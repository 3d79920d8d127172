// The choice between the on-device engine and Nimbra, the lock that rules Nimbra out, and the
// one-time upload consent. One store per main window, held by its root: views read it through
// `subscribe`; the root hands the mode and the lock to the dictation controller with its settings
// (the start decision lets the lock win over the mode) and passes on successful switches from
// `onSwitched`.
//
// The root owns `transcriptionMode` in the settings record and writes it with its other settings,
// so it must mirror this store's mode into its own settings state. The lock and the consent are
// written here at once (read the stored record, change the keys, write it back).
import { loadSettings, saveSettings, type AppSettings } from "../settings/settings_store";
import { ConsentGate, type ConsentAnswer } from "./consent_gate";

export type TranscriptionMode = "local" | "nimbra";

export interface TranscriptionModeState {
  transcriptionMode: TranscriptionMode;
  nimbraLocked: boolean;
  nimbraLockedAt: string | null;
  nimbraConsentAccepted: boolean;
  // The consent dialog is open (the consent gate waits for an answer).
  consentOpen: boolean;
}

export type ModeSwitchResult = { switched: true } | { switched: false; reason: "locked" | "declined" };

export interface StoredSettingsAccess {
  load: () => AppSettings;
  save: (settings: AppSettings) => void;
  now: () => Date;
}

const storedSettings: StoredSettingsAccess = { load: loadSettings, save: saveSettings, now: () => new Date() };

type Listener = (state: TranscriptionModeState) => void;

export class TranscriptionModeStore {
  readonly gate: ConsentGate;
  private state: TranscriptionModeState;
  private readonly listeners = new Set<Listener>();
  private readonly switchListeners = new Set<() => void>();

  constructor(
    initial: Pick<AppSettings, "transcriptionMode" | "nimbraLocked" | "nimbraLockedAt" | "nimbraConsentAccepted">,
    private readonly stored: StoredSettingsAccess = storedSettings,
  ) {
    this.state = {
      transcriptionMode: initial.transcriptionMode,
      nimbraLocked: initial.nimbraLocked,
      nimbraLockedAt: initial.nimbraLockedAt,
      nimbraConsentAccepted: initial.nimbraConsentAccepted,
      consentOpen: false,
    };
    this.gate = new ConsentGate({
      isAccepted: () => this.state.nimbraConsentAccepted,
      onOpen: () => this.update({ consentOpen: true }),
      onClose: () => this.update({ consentOpen: false }),
    });
  }

  getState(): TranscriptionModeState {
    return this.state;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Called after every successful switch, also to the mode already selected.
  onSwitched(listener: () => void): () => void {
    this.switchListeners.add(listener);
    return () => this.switchListeners.delete(listener);
  }

  async switchTranscriptionMode(mode: TranscriptionMode): Promise<ModeSwitchResult> {
    if (mode === "nimbra") {
      if (this.state.nimbraLocked) return { switched: false, reason: "locked" };
      const answer = await this.gate.request();
      if (answer !== "accepted") return { switched: false, reason: "declined" };
      // The user may have locked Nimbra while the question was open.
      if (this.state.nimbraLocked) return { switched: false, reason: "locked" };
    }
    if (this.state.transcriptionMode !== mode) this.update({ transcriptionMode: mode });
    for (const listener of [...this.switchListeners]) listener();
    return { switched: true };
  }

  lockNimbra(): void {
    const nimbraLockedAt = this.stored.now().toISOString();
    this.writeStored({ nimbraLocked: true, nimbraLockedAt, transcriptionMode: "local" });
    this.update({ nimbraLocked: true, nimbraLockedAt, transcriptionMode: "local" });
  }

  // Nimbra becomes selectable again; it is not selected.
  unlockNimbra(): void {
    this.writeStored({ nimbraLocked: false, nimbraLockedAt: null });
    this.update({ nimbraLocked: false, nimbraLockedAt: null });
  }

  // The consent dialog's three answers.
  answerConsent(answer: ConsentAnswer | "lock-instead"): void {
    if (answer === "accepted") {
      this.update({ nimbraConsentAccepted: true });
      this.writeStored({ nimbraConsentAccepted: true });
      this.gate.resolve("accepted");
      return;
    }
    this.gate.resolve("declined");
    if (answer === "lock-instead") this.lockNimbra();
  }

  private writeStored(patch: Partial<AppSettings>): void {
    this.stored.save({ ...this.stored.load(), ...patch });
  }

  private update(patch: Partial<TranscriptionModeState>): void {
    this.state = { ...this.state, ...patch };
    for (const listener of [...this.listeners]) listener(this.state);
  }
}
