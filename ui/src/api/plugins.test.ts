import { describe, expect, it } from "vitest";
import { installFakeShell } from "../../test-support/fakeShell";
import { askSavePath, openExternalUrl, writeTextToFile } from "./plugins";

const shell = installFakeShell();

describe("plugin wrappers", () => {
  it("sends only the url to the opener", async () => {
    await openExternalUrl("https://example.com/download");
    expect(shell.calls).toEqual([
      { command: "plugin:opener|open_url", args: { url: "https://example.com/download" }, options: undefined },
    ]);
  });

  it("asks for a save path with frozen options and passes null through", async () => {
    const options = { defaultPath: "run_report.json", filters: [{ name: "JSON", extensions: ["json"] }] };
    await expect(askSavePath(options)).resolves.toBeNull();
    const sent = shell.calls[0].args as { options: object };
    expect(shell.calls[0].command).toBe("plugin:dialog|save");
    expect(sent.options).toEqual(options);
    expect(Object.isFrozen(sent.options)).toBe(true);
  });

  it.each([
    { path: "/home/ana/run 7 ü_report.json", header: "%2Fhome%2Fana%2Frun%207%20%C3%BC_report.json" },
    { path: "C:\\Users\\ana\\r.json", header: "C%3A%5CUsers%5Cana%5Cr.json" },
    { path: "/a/-_.!~*'()", header: "%2Fa%2F-_.!~*'()" },
  ])("writes UTF-8 bytes with the path $path percent-encoded", async ({ path, header }) => {
    await writeTextToFile(path, "ü\n");
    expect(shell.calls).toHaveLength(1);
    expect(shell.calls[0].command).toBe("plugin:fs|write_text_file");
    expect(Array.from(shell.calls[0].args as Uint8Array)).toEqual([0xc3, 0xbc, 0x0a]);
    expect(shell.calls[0].options).toEqual({ headers: { path: header } });
  });

  it("sends a file URL as its text and write options as JSON", async () => {
    await writeTextToFile(new URL("file:///tmp/a%20b.json"), "x", { append: false });
    expect(shell.calls[0].options).toEqual({
      headers: { path: "file%3A%2F%2F%2Ftmp%2Fa%2520b.json", options: '{"append":false}' },
    });
  });

  it("refuses a URL that is not a file URL before calling", async () => {
    await expect(writeTextToFile(new URL("https://example.com/x"), "x")).rejects.toThrow(
      new TypeError("Must be a file URL."),
    );
    expect(shell.calls).toHaveLength(0);
  });
});
