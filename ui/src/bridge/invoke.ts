// The page's one way to reach the native side: a named command with an
// argument object, answered with the command's JSON result or rejected with
// its error text exactly as the shell delivers it.

export type CommandArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

export interface CallOptions {
  headers?: Record<string, string>;
}

interface ShellBridge {
  invoke(command: string, args?: CommandArgs, options?: CallOptions): Promise<unknown>;
}

declare global {
  interface Window {
    __quorvelShell?: ShellBridge;
  }
}

export const shellMissingMessage = "The desktop shell is not available";

// Hands the three values unchanged to the shell's page-side invoke function.
// No retry, no time limit, no logging, no translation of errors.
export function invokeCommand<T = unknown>(command: string, args: CommandArgs = {}, options?: CallOptions): Promise<T> {
  const shell = typeof window === "undefined" ? undefined : window.__quorvelShell;
  if (!shell) return Promise.reject(shellMissingMessage);
  return shell.invoke(command, args, options) as Promise<T>;
}
