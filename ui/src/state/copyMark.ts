// Copying a text to the system clipboard, with the key of the control that
// copied last marked for 1,500 ms after each copy.

import { useCallback, useEffect, useRef, useState } from "react";

export const copyMarkMs = 1500;

// The asynchronous clipboard where the page may use it, else the copy
// command on a hidden text field.
export async function writeClipboardText(text: string): Promise<void> {
  if (navigator.clipboard?.writeText) {
    try {
      await navigator.clipboard.writeText(text);
      return;
    } catch {
      // fall through to the copy command
    }
  }
  const field = document.createElement("textarea");
  field.value = text;
  field.setAttribute("readonly", "");
  field.style.position = "fixed";
  field.style.opacity = "0";
  document.body.appendChild(field);
  field.select();
  try {
    if (!document.execCommand("copy")) throw new Error("The clipboard refused the text");
  } finally {
    field.remove();
  }
}

export interface CopyMark {
  copiedKey: string | null;
  copyToClipboard: (key: string, text: string | null | undefined, label: string) => void;
}

export function useCopyMark(): CopyMark {
  const [copiedKey, setCopiedKey] = useState<string | null>(null);
  const timers = useRef(new Set<number>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending) window.clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const copyToClipboard = useCallback((key: string, text: string | null | undefined, label: string) => {
    writeClipboardText(text ?? "").then(
      () => {
        setCopiedKey(key);
        // Each copy clears the mark when its own time is up, whichever key
        // is marked by then.
        const timer = window.setTimeout(() => {
          timers.current.delete(timer);
          setCopiedKey(null);
        }, copyMarkMs);
        timers.current.add(timer);
      },
      (error: unknown) => {
        console.error(`Failed to copy ${label}:`, error);
        window.alert(`Failed to copy ${label}.`);
      },
    );
  }, []);

  return { copiedKey, copyToClipboard };
}
