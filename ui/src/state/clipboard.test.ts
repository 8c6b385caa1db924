import { afterEach, describe, expect, it, vi } from "vitest";
import { writeClipboardText } from "./clipboard";

interface Field {
  value: string;
  readOnly: boolean;
  className: string;
  selected: boolean;
  removed: boolean;
  select(): void;
  remove(): void;
}

// A page whose asynchronous clipboard is `clipboard` (absent when null) and
// whose copy command answers `copies`; it records what each route took.
function page(clipboard: ((text: string) => Promise<void>) | null, copies: boolean) {
  const fields: Field[] = [];
  const copied: string[] = [];
  vi.stubGlobal("navigator", clipboard ? { clipboard: { writeText: clipboard } } : {});
  vi.stubGlobal("document", {
    createElement: () => {
      const field: Field = {
        value: "",
        readOnly: false,
        className: "",
        selected: false,
        removed: false,
        select: () => (field.selected = true),
        remove: () => (field.removed = true),
      };
      fields.push(field);
      return field;
    },
    body: { appendChild: () => {} },
    execCommand: (command: string) => {
      const field = fields[fields.length - 1];
      if (command === "copy" && field.selected && !field.removed) copied.push(field.value);
      return copies;
    },
  });
  return { fields, copied };
}

describe("writeClipboardText", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("writes through the asynchronous clipboard when the page has it", async () => {
    const written: string[] = [];
    const { fields } = page(async (text) => void written.push(text), true);
    await writeClipboardText("{ }");
    expect(written).toEqual(["{ }"]);
    expect(fields).toEqual([]);
  });

  it.each([
    { route: "no asynchronous clipboard", clipboard: null },
    { route: "a clipboard that refuses", clipboard: () => Promise.reject(new Error("not allowed")) },
  ])("with $route, uses the copy command on a read-only field off screen", async ({ clipboard }) => {
    const { fields, copied } = page(clipboard, true);
    await writeClipboardText("line 1\nline 2");
    expect(copied).toEqual(["line 1\nline 2"]);
    expect(fields).toHaveLength(1);
    expect(fields[0]).toMatchObject({ readOnly: true, className: "offscreen-copy", removed: true });
  });

  it("rejects when the copy command is refused, and still removes its field", async () => {
    const { fields } = page(null, false);
    await expect(writeClipboardText("x")).rejects.toThrow("The copy command was refused.");
    expect(fields[0].removed).toBe(true);
  });
});
