import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { invokeCommand, shellMissingMessage } from "./invoke";
import { askSavePath, openExternalUrl, writeTextToFile } from "./plugins";
import { releaseChannel, releasePlatform, releaseVersion } from "./release";

interface Call {
  command: string;
  args: unknown;
  options: unknown;
}

let calls: Call[];
let answer: (call: Call) => Promise<unknown>;

beforeEach(() => {
  calls = [];
  answer = () => Promise.resolve(null);
  const invoke = (command: string, args: unknown, options: unknown) => {
    const call = { command, args, options };
    calls.push(call);
    return answer(call);
  };
  (globalThis as { window?: unknown }).window = { __quorvelShell: { invoke } };
});

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("invokeCommand", () => {
  it("hands name, arguments and options to the shell unchanged", async () => {
    answer = () => Promise.resolve([{ id: 1 }]);
    await expect(invokeCommand("list_runs")).resolves.toEqual([{ id: 1 }]);
    const options = { headers: { a: "b" } };
    await invokeCommand("get_run_detail", { runId: 7 }, options);
    expect(calls).toEqual([
      { command: "list_runs", args: {}, options: undefined },
      { command: "get_run_detail", args: { runId: 7 }, options },
    ]);
  });

  it("rejects with the shell's text, not an error object", async () => {
    answer = () => Promise.reject("Run id must be positive");
    await expect(invokeCommand("delete_run", { runId: 0 })).rejects.toBe("Run id must be positive");
  });

  it("rejects with a text outside the desktop shell", async () => {
    delete (globalThis as { window?: unknown }).window;
    await expect(invokeCommand("list_runs")).rejects.toBe(shellMissingMessage);
  });
});

describe("plugin wrappers", () => {
  it("sends only the url to the opener", async () => {
    await openExternalUrl("https://example.com/download");
    expect(calls).toEqual([
      { command: "plugin:opener|open_url", args: { url: "https://example.com/download" }, options: undefined },
    ]);
  });

  it("asks for a save path with frozen options and passes null through", async () => {
    const options = { defaultPath: "run_report.json", filters: [{ name: "JSON", extensions: ["json"] }] };
    await expect(askSavePath(options)).resolves.toBeNull();
    const sent = calls[0].args as { options: object };
    expect(calls[0].command).toBe("plugin:dialog|save");
    expect(sent.options).toEqual(options);
    expect(Object.isFrozen(sent.options)).toBe(true);
  });

  it.each([
    { path: "/home/ana/run 7 ü_report.json", header: "%2Fhome%2Fana%2Frun%207%20%C3%BC_report.json" },
    { path: "C:\\Users\\ana\\r.json", header: "C%3A%5CUsers%5Cana%5Cr.json" },
    { path: "/a/-_.!~*'()", header: "%2Fa%2F-_.!~*'()" },
  ])("writes UTF-8 bytes with the path $path percent-encoded", async ({ path, header }) => {
    await writeTextToFile(path, "ü\n");
    expect(calls).toHaveLength(1);
    expect(calls[0].command).toBe("plugin:fs|write_text_file");
    expect(Array.from(calls[0].args as Uint8Array)).toEqual([0xc3, 0xbc, 0x0a]);
    expect(calls[0].options).toEqual({ headers: { path: header } });
  });

  it("sends a file URL as its text and write options as JSON", async () => {
    await writeTextToFile(new URL("file:///tmp/a%20b.json"), "x", { append: false });
    expect(calls[0].options).toEqual({
      headers: { path: "file%3A%2F%2F%2Ftmp%2Fa%2520b.json", options: '{"append":false}' },
    });
  });

  it("refuses a URL that is not a file URL before calling", async () => {
    await expect(writeTextToFile(new URL("https://example.com/x"), "x")).rejects.toThrow(
      new TypeError("Must be a file URL."),
    );
    expect(calls).toHaveLength(0);
  });
});

describe("release constants", () => {
  it("name this build's version, platform and channel", () => {
    expect(releaseVersion).toBe("0.2.1");
    expect(["linux", "macos", "windows"]).toContain(releasePlatform);
    expect(releaseChannel).toBe("stable");
  });
});
