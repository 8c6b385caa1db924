// Bringing a focused step into view: open its card when it is closed, and
// scroll to it a moment later, once the opened card has been laid out.

import { useEffect, useRef } from "react";

// Runs `action` `delayMs` after `trigger` last changed (compared by
// identity); a newer change, or the component going away, cancels a
// pending run. A null trigger runs nothing.
export function useDelayedAction(trigger: unknown, delayMs: number, action: () => void): void {
  const latest = useRef(action);
  useEffect(() => {
    latest.current = action;
  });
  useEffect(() => {
    if (trigger === null) return;
    const timer = window.setTimeout(() => latest.current(), delayMs);
    return () => window.clearTimeout(timer);
  }, [trigger, delayMs]);
}

// Opens the card `closedKey` names; null opens nothing.
export function useOpenWhenClosed(closedKey: string | null, open: (key: string) => void): void {
  useEffect(() => {
    if (closedKey !== null) open(closedKey);
  }, [closedKey, open]);
}

// Acts once on each new non-null value: `now` at once, `later` `delayMs`
// after it. The same value is not acted on twice in a row; a newer value,
// or the component going away, cancels a pending `later`.
export function useOnNewValue<T>(
  value: T | null,
  delayMs: number,
  now: (value: T) => void,
  later: (value: T) => void,
): void {
  const last = useRef<T | null>(null);
  const actions = useRef({ now, later });
  useEffect(() => {
    actions.current = { now, later };
  });
  useEffect(() => {
    if (value === null || value === last.current) return;
    last.current = value;
    actions.current.now(value);
    const timer = window.setTimeout(() => actions.current.later(value), delayMs);
    return () => window.clearTimeout(timer);
  }, [value, delayMs]);
}
