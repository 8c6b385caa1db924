// Marking the control whose text was copied last: a successful copy marks
// its key, and the mark goes again a fixed time later. The run detail's copy
// buttons and the supported schemas panel's examples each follow a rule of
// their own.

import { useCallback, useEffect, useRef, useState } from "react";
import { writeClipboardText } from "./clipboard";

export interface CopyMarkRule {
  // How long a copy's mark stays.
  markMs: number;
  // When a copy's time is up: true clears the mark only while it still
  // holds that copy's key, so that a later copy keeps its mark for its full
  // time; false clears whichever key is marked by then.
  keepsLaterMarks: boolean;
  // The console line (the error follows it) and the alert of a failed copy,
  // for the label the control passes.
  failureLog: (label: string) => string;
  failureAlert: (label: string) => string;
}

// The step details' and the step comparison's copy buttons.
export const stepCopyMark: CopyMarkRule = {
  markMs: 1500,
  keepsLaterMarks: false,
  failureLog: (label) => `Failed to copy ${label}:`,
  failureAlert: (label) => `Failed to copy ${label}.`,
};

// The supported schemas panel's examples.
export const exampleCopyMark: CopyMarkRule = {
  markMs: 1800,
  keepsLaterMarks: true,
  failureLog: () => "Failed to copy schema example:",
  failureAlert: () => "Could not copy JSON example.",
};

export interface CopyTimers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(timer: unknown): void;
}

// The marks of one view under one rule; `show` hears every change of the
// marked key. Plain TypeScript with its timers passed in, so the timing can
// be tested without a window. After `close` it marks nothing and its pending
// timers are gone.
export class CopyMarks {
  private marked: string | null = null;
  private readonly timers = new Set<unknown>();
  private closed = false;

  constructor(
    private readonly rule: CopyMarkRule,
    private readonly show: (key: string | null) => void,
    private readonly clock: CopyTimers,
  ) {}

  mark(key: string): void {
    if (this.closed) return;
    this.set(key);
    const timer = this.clock.setTimeout(() => {
      this.timers.delete(timer);
      if (!this.rule.keepsLaterMarks || this.marked === key) this.set(null);
    }, this.rule.markMs);
    this.timers.add(timer);
  }

  close(): void {
    this.closed = true;
    for (const timer of this.timers) this.clock.clearTimeout(timer);
    this.timers.clear();
  }

  private set(key: string | null): void {
    this.marked = key;
    this.show(key);
  }
}

export interface CopyMark {
  copiedKey: string | null;
  // Copies `text` (an empty text when there is none) and marks `key`; a
  // failure is logged and alerted with `label` naming what was copied.
  copyToClipboard: (key: string, text: string | null | undefined, label: string) => void;
}

const windowTimers: CopyTimers = {
  setTimeout: (callback, ms) => window.setTimeout(callback, ms),
  clearTimeout: (timer) => window.clearTimeout(timer as number),
};

export function useCopyMark(rule: CopyMarkRule): CopyMark {
  const [copiedKey, setCopiedKey] = useState<string | null>(null);
  const marks = useRef<CopyMarks | null>(null);

  useEffect(() => {
    const current = new CopyMarks(rule, setCopiedKey, windowTimers);
    marks.current = current;
    return () => current.close();
  }, [rule]);

  const copyToClipboard = useCallback(
    (key: string, text: string | null | undefined, label: string) => {
      writeClipboardText(text ?? "").then(
        () => marks.current?.mark(key),
        (error: unknown) => {
          console.error(rule.failureLog(label), error);
          window.alert(rule.failureAlert(label));
        },
      );
    },
    [rule],
  );

  return { copiedKey, copyToClipboard };
}
