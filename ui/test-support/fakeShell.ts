// A stand-in for the desktop shell's page-side invoke function, for tests:
// installs itself on a fresh `window` before each test, records every call
// and answers through `shell.answer`, which a test may replace.
import { afterEach, beforeEach } from "vitest";

export interface ShellCall {
  command: string;
  args: unknown;
  options: unknown;
}

export interface FakeShell {
  calls: ShellCall[];
  answer: (call: ShellCall) => Promise<unknown>;
}

export function installFakeShell(): FakeShell {
  const shell: FakeShell = { calls: [], answer: () => Promise.resolve(null) };
  beforeEach(() => {
    shell.calls = [];
    shell.answer = () => Promise.resolve(null);
    const invoke = (command: string, args: unknown, options: unknown) => {
      const call = { command, args, options };
      shell.calls.push(call);
      return shell.answer(call);
    };
    (globalThis as { window?: unknown }).window = { __quorvelShell: { invoke } };
  });
  afterEach(() => {
    delete (globalThis as { window?: unknown }).window;
  });
  return shell;
}
