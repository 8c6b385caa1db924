// Loads the records of the run-detail view and keeps them fresh while a run
// is still "running". Plain TypeScript with its timer and calls passed in,
// so the order of replies can be tested without a window.
//
// Every load (the first one, a poll, a "Refresh") takes a ticket; a reply
// is applied only when no later load has been applied already, so an older
// reply never replaces a newer one. A poll is never started while another
// load is still in flight: that firing is skipped.

import type { RunDetailRecord } from "../model/runDetailState";

export const pollIntervalMs = 2000;

export interface LoaderSnapshot {
  data: RunDetailRecord | null;
  compareData: RunDetailRecord | null;
  loading: boolean;
  isSampleRun: boolean;
}

export interface LoaderInputs {
  runId: number | string | null | undefined;
  compareRunId: number | string | null | undefined;
  sampleData: RunDetailRecord | null | undefined;
}

export interface LoaderDeps {
  // One stored run as the view keeps it; rejects with the command's error.
  loadRecord(runId: number | string): Promise<RunDetailRecord>;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  logError(message: string, error: unknown): void;
}

// What the view shows before its first load ends: a sample at once, else
// the loading screen.
export function initialSnapshot(inputs: LoaderInputs): LoaderSnapshot {
  const sample = inputs.sampleData?.run ? inputs.sampleData : null;
  return sample
    ? { data: sample, compareData: null, loading: false, isSampleRun: true }
    : { data: null, compareData: null, loading: true, isSampleRun: false };
}

export function isRunning(record: RunDetailRecord | null): boolean {
  return record?.run?.status === "running";
}

export class RunDetailLoader {
  private snapshot: LoaderSnapshot;
  private timer: unknown = null;
  private closed = false;
  private nextTicket = 0;
  private appliedTicket = -1;
  private inFlight = 0;
  private listener: (snapshot: LoaderSnapshot) => void = () => {};

  constructor(
    private readonly inputs: LoaderInputs,
    private readonly deps: LoaderDeps,
  ) {
    this.snapshot = initialSnapshot(inputs);
  }

  current(): LoaderSnapshot {
    return this.snapshot;
  }

  subscribe(listener: (snapshot: LoaderSnapshot) => void): void {
    this.listener = listener;
  }

  // Starts the first load; a sample is shown as it is and never loaded.
  async open(): Promise<void> {
    const { sampleData, runId } = this.inputs;
    // A sample is on show from the start.
    if (sampleData?.run) return;
    if (runId === null || runId === undefined) {
      this.set({ data: { error: "Run not found" }, compareData: null, loading: false });
      return;
    }
    const loaded = await this.load("Failed to load run:");
    if (loaded && !this.closed && (isRunning(this.snapshot.data) || isRunning(this.snapshot.compareData))) {
      this.timer = this.deps.setInterval(() => void this.poll(), pollIntervalMs);
    }
  }

  // "Refresh": the loading screen, then both records again. Neither starts
  // nor stops polling.
  async refresh(): Promise<void> {
    if (this.snapshot.isSampleRun || this.closed) return;
    this.set({ loading: true });
    await this.load("Failed to load run:");
  }

  close(): void {
    this.closed = true;
    this.stopPolling();
  }

  polling(): boolean {
    return this.timer !== null;
  }

  private async poll(): Promise<void> {
    if (this.closed || this.inFlight > 0) return;
    const ticket = this.nextTicket++;
    this.inFlight += 1;
    try {
      const records = await this.fetchBoth();
      if (this.closed || ticket <= this.appliedTicket) return;
      this.appliedTicket = ticket;
      this.set({ data: records[0], compareData: records[1] });
      if (!isRunning(records[0]) && !isRunning(records[1])) this.stopPolling();
    } catch (error) {
      if (!this.closed) this.deps.logError("Polling failed:", error);
    } finally {
      this.inFlight -= 1;
    }
  }

  // One load that ends the loading screen; true when it succeeded.
  private async load(failureLog: string): Promise<boolean> {
    const ticket = this.nextTicket++;
    this.inFlight += 1;
    try {
      const records = await this.fetchBoth();
      if (this.closed) return false;
      if (ticket > this.appliedTicket) {
        this.appliedTicket = ticket;
        this.set({ data: records[0], compareData: records[1], loading: false });
      } else {
        this.set({ loading: false });
      }
      return true;
    } catch (error) {
      if (this.closed) return false;
      this.deps.logError(failureLog, error);
      if (ticket > this.appliedTicket) {
        this.appliedTicket = ticket;
        this.set({ data: { error: "Failed to load run" }, compareData: null, loading: false });
      } else {
        this.set({ loading: false });
      }
      return false;
    } finally {
      this.inFlight -= 1;
    }
  }

  private fetchBoth(): Promise<[RunDetailRecord, RunDetailRecord | null]> {
    const { runId, compareRunId } = this.inputs;
    const compare =
      compareRunId === null || compareRunId === undefined ? Promise.resolve(null) : this.deps.loadRecord(compareRunId);
    return Promise.all([this.deps.loadRecord(runId as number | string), compare]);
  }

  private stopPolling(): void {
    if (this.timer !== null) this.deps.clearInterval(this.timer);
    this.timer = null;
  }

  private set(change: Partial<LoaderSnapshot>): void {
    if (this.closed) return;
    this.snapshot = { ...this.snapshot, ...change };
    this.listener(this.snapshot);
  }
}

// Runs one request at a time for the newest input only: a reply that
// arrives after a newer request has started, or after `cancel`, is
// dropped. While a request is pending the last applied value stays.
export class LatestOnly<T> {
  private ticket = 0;
  private answeredOnce = false;

  start(request: (() => Promise<T>) | null, apply: (value: T | null) => void): void {
    const ticket = ++this.ticket;
    if (request === null) {
      apply(null);
      return;
    }
    const settle = (value: T | null) => {
      if (ticket !== this.ticket) return;
      this.answeredOnce = true;
      apply(value);
    };
    request().then(settle, () => settle(null));
  }

  cancel(): void {
    this.ticket += 1;
  }

  // Whether a request has been answered, by its reply or its failure; until
  // then the caller has nothing of its own to show.
  answered(): boolean {
    return this.answeredOnce;
  }
}
