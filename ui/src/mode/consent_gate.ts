// The one-time question before the first upload. At most one question is open: every request made
// while it is open waits for the same answer, and an earlier acceptance answers at once.
export type ConsentAnswer = "accepted" | "declined";

export interface ConsentGateOptions {
  isAccepted: () => boolean;
  onOpen: () => void;
  onClose: () => void;
}

export class ConsentGate {
  private pending: { answer: Promise<ConsentAnswer>; deliver: (answer: ConsentAnswer) => void } | null = null;

  constructor(private readonly options: ConsentGateOptions) {}

  request(): Promise<ConsentAnswer> {
    if (this.options.isAccepted()) return Promise.resolve("accepted");
    if (this.pending) return this.pending.answer;
    let deliver: (answer: ConsentAnswer) => void = () => {};
    const answer = new Promise<ConsentAnswer>((resolve) => (deliver = resolve));
    this.pending = { answer, deliver };
    this.options.onOpen();
    return answer;
  }

  resolve(answer: ConsentAnswer): void {
    const pending = this.pending;
    if (!pending) return;
    this.pending = null;
    this.options.onClose();
    pending.deliver(answer);
  }

  isPending(): boolean {
    return this.pending !== null;
  }
}
