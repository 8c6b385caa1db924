import { describe, expect, it } from "vitest";
import { installFakeShell } from "../../test-support/fakeShell";
import { invokeCommand, shellMissingMessage } from "./invoke";
import { releaseChannel, releasePlatform, releaseVersion } from "./release";

const shell = installFakeShell();

describe("invokeCommand", () => {
  it("hands name, arguments and options to the shell unchanged", async () => {
    shell.answer = () => Promise.resolve([{ id: 1 }]);
    await expect(invokeCommand("list_runs")).resolves.toEqual([{ id: 1 }]);
    const options = { headers: { a: "b" } };
    await invokeCommand("get_run_detail", { runId: 7 }, options);
    expect(shell.calls).toEqual([
      { command: "list_runs", args: {}, options: undefined },
      { command: "get_run_detail", args: { runId: 7 }, options },
    ]);
  });

  it("rejects with the shell's text, not an error object", async () => {
    shell.answer = () => Promise.reject("Run id must be positive");
    await expect(invokeCommand("delete_run", { runId: 0 })).rejects.toBe("Run id must be positive");
  });

  it("rejects with a text outside the desktop shell", async () => {
    delete (globalThis as { window?: unknown }).window;
    await expect(invokeCommand("list_runs")).rejects.toBe(shellMissingMessage);
  });
});

describe("release constants", () => {
  it("name this build's version, platform and channel", () => {
    expect(releaseVersion).toBe("0.2.1");
    expect(["linux", "macos", "windows"]).toContain(releasePlatform);
    expect(releaseChannel).toBe("stable");
  });
});
