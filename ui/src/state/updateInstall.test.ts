import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeShell, type ShellCall } from "../../test-support/fakeShell";
import { installOrOpenDownloadPage } from "./updateInstall";

const shell = installFakeShell();

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

function answering(install: "ok" | string, openUrl: "ok" | string = "ok") {
  return (call: ShellCall) => {
    const outcome = call.command === "install_update" ? install : openUrl;
    return outcome === "ok" ? Promise.resolve(null) : Promise.reject(outcome);
  };
}

describe("installOrOpenDownloadPage", () => {
  it.each([
    {
      name: "an install that succeeds shows nothing",
      url: null,
      answer: answering("ok"),
      line: null,
      commands: ["install_update"],
    },
    {
      name: "a failed install without a download address says so",
      url: null,
      answer: answering("No installable update is currently available."),
      line: "The update could not be installed: No installable update is currently available.",
      commands: ["install_update"],
    },
    {
      name: "an empty download address counts as none",
      url: "",
      answer: answering("Failed to check installable update: timeout"),
      line: "The update could not be installed: Failed to check installable update: timeout",
      commands: ["install_update"],
    },
    {
      name: "a failed install that opens the download page shows nothing",
      url: "https://example.com/get",
      answer: answering("No installable update is currently available."),
      line: null,
      commands: ["install_update", "plugin:opener|open_url"],
    },
    {
      name: "a download page that cannot be opened either says both",
      url: "https://example.com/get",
      answer: answering("No installable update is currently available.", "Not allowed to open url"),
      line:
        "The update could not be installed, and its download page could not be opened: " +
        "No installable update is currently available.",
      commands: ["install_update", "plugin:opener|open_url"],
    },
  ])("$name", async ({ url, answer, line, commands }) => {
    shell.answer = answer;
    await expect(installOrOpenDownloadPage(url)).resolves.toBe(line);
    expect(shell.calls.map((c) => c.command)).toEqual(commands);
    if (commands.length === 2) expect(shell.calls[1].args).toEqual({ url });
  });

  it("keeps the console lines of each failure", async () => {
    shell.answer = answering("down", "refused");
    await installOrOpenDownloadPage("https://example.com/get");
    expect(vi.mocked(console.error).mock.calls).toEqual([
      ["In-app update install failed, falling back to URL:", "down"],
      ["Failed to open update download URL:", "refused"],
    ]);
  });

  it("names an error object by its message, and a failure without one plainly", async () => {
    shell.answer = () => Promise.reject(new Error("bridge closed"));
    await expect(installOrOpenDownloadPage(null)).resolves.toBe("The update could not be installed: bridge closed");
    shell.answer = () => Promise.reject("");
    await expect(installOrOpenDownloadPage(null)).resolves.toBe("The update could not be installed.");
  });
});
