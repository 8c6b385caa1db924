import { describe, expect, it } from "vitest";
import {
  buildImportRequest,
  buildSaveRunRequest,
  cutToUtf8Bytes,
  importFailureText,
  importedRunSummary,
  titleFromFileName,
  uploadFileError,
  wellFormedJson,
  wellFormedText,
} from "./importLogs";
import type { ImportTraceResponse, JsonValue } from "./types";

const utf8 = (text: string) => new TextEncoder().encode(text).length;

describe("uploadFileError", () => {
  it.each([
    { name: "trace.json", size: 10, error: null },
    { name: "TRACE.JSON", size: 10, error: null },
    { name: "run.log", size: 5 * 1024 * 1024, error: null },
    { name: "notes.txt", size: 5 * 1024 * 1024 + 1, error: "File is too large. Please upload a file under 5 MB." },
    { name: "trace.json.bak", size: 10, error: "Please upload a .txt, .log, or .json file." },
    { name: "trace", size: 10, error: "Please upload a .txt, .log, or .json file." },
  ])("$name of $size bytes", ({ name, size, error }) => {
    expect(uploadFileError({ name, size })).toBe(error);
  });
});

describe("titleFromFileName", () => {
  it.each([
    ["order_trace-2024.json", "order trace 2024"],
    ["a.b.log", "a.b"],
    [".json", ""],
    ["__x--y__.txt", "x y"],
  ])("%s reads %j", (name, title) => {
    expect(titleFromFileName(name)).toBe(title);
  });
});

describe("cutToUtf8Bytes", () => {
  it.each([
    { text: "abc", limit: 3, cut: "abc" },
    { text: "abcd", limit: 3, cut: "abc" },
    { text: "aé", limit: 2, cut: "a" },
    { text: "a😀b", limit: 4, cut: "a" },
    { text: "a😀b", limit: 5, cut: "a😀" },
    { text: "", limit: 0, cut: "" },
  ])("$text within $limit bytes", ({ text, limit, cut }) => {
    expect(cutToUtf8Bytes(text, limit)).toBe(cut);
  });

  it("keeps a long multi-byte text within the importer's limit at a character boundary", () => {
    const text = "é".repeat(200_000) + "😀".repeat(10);
    const cut = cutToUtf8Bytes(text, 262_144);
    expect(utf8(cut)).toBe(262_144);
    expect(text.startsWith(cut)).toBe(true);
  });
});

describe("buildImportRequest", () => {
  it("sends parsed JSON of any kind as the payload", () => {
    for (const [text, payload] of [
      ["42", 42],
      ['"x"', "x"],
      ["null", null],
      ['{"messages": []}', { messages: [] }],
    ] as const) {
      expect(buildImportRequest({ logText: text, title: "", uploadedFileName: null }).payload).toEqual(payload);
    }
  });

  it("reads JSON after one leading byte-order mark and sends the text as pasted", () => {
    const logText = '\uFEFF{"messages": [{"role": "user", "content": "hi"}]}';
    const request = buildImportRequest({ logText, title: "", uploadedFileName: null });
    expect(request.payload).toEqual({ messages: [{ role: "user", content: "hi" }] });
    expect(request.source_text).toBe(logText);
  });

  it("wraps text with two byte-order marks, or one not at the start, as a message", () => {
    for (const logText of ["\uFEFF\uFEFF{}", " \uFEFF{}", "\uFEFFplain"]) {
      expect(buildImportRequest({ logText, title: "", uploadedFileName: null }).payload).toEqual({
        title: "Imported Logs Run",
        messages: [{ role: "user", content: logText }],
      });
    }
  });

  it("wraps other text as one untrimmed user message", () => {
    const request = buildImportRequest({ logText: "  plain line \n", title: "", uploadedFileName: null });
    expect(request).toEqual({
      payload: { title: "Imported Logs Run", messages: [{ role: "user", content: "  plain line \n" }] },
      source_name: "Imported Logs Run",
      source_text: "  plain line \n",
      persist: false,
    });
  });

  it.each([
    { title: " Mine ", file: "up.json", name: "Mine" },
    { title: "  ", file: "up.json", name: "up.json" },
    { title: "", file: null, name: "Imported Logs Run" },
  ])("names the source $name", ({ title, file, name }) => {
    expect(buildImportRequest({ logText: "{}", title, uploadedFileName: file }).source_name).toBe(name);
  });

  it("sends a log holding an escaped lone surrogate well-formed, and its text as pasted", () => {
    const logText = '{"messages": [{"role": "user", "content": "Great job \\ud83d"}, {"\\udc00": "\\ud83d\\ude00"}]}';
    const request = buildImportRequest({ logText, title: "", uploadedFileName: null });
    expect(request.payload).toEqual({
      messages: [{ role: "user", content: "Great job \ufffd" }, { "\ufffd": "\ud83d\ude00" }],
    });
    expect(request.source_text).toBe(logText);
  });

  it("well-forms lone surrogates held as such in the text and the title", () => {
    const request = buildImportRequest({ logText: "line \ud83d", title: "T \ude00", uploadedFileName: null });
    expect(request).toEqual({
      payload: { title: "T \ufffd", messages: [{ role: "user", content: "line \ufffd" }] },
      source_name: "T \ufffd",
      source_text: "line \ufffd",
      persist: false,
    });
    expect(buildImportRequest({ logText: "{}", title: "", uploadedFileName: "\ud83d.json" }).source_name).toBe(
      "\ufffd.json",
    );
  });

  it("keeps an escaped pair whole", () => {
    const logText = '{"messages": [{"role": "user", "content": "\\u00e9 \\ud83d\\ude00"}]}';
    const request = buildImportRequest({ logText, title: "", uploadedFileName: null });
    expect(request.payload).toEqual({ messages: [{ role: "user", content: "é 😀" }] });
  });

  it("cuts a source text over 262,144 bytes but keeps the whole payload", () => {
    const content = "ü".repeat(200_000);
    const logText = JSON.stringify({ messages: [{ role: "user", content }] });
    const request = buildImportRequest({ logText, title: "", uploadedFileName: null });
    expect(utf8(request.source_text!)).toBeLessThanOrEqual(262_144);
    expect(request.payload).toEqual({ messages: [{ role: "user", content }] });
  });
});

describe("wellFormedText", () => {
  it.each([
    { name: "a lone leading surrogate", text: "cut \ud83d", well: "cut \ufffd" },
    { name: "a lone trailing surrogate", text: "\ude00 rest", well: "\ufffd rest" },
    { name: "a complete pair", text: "a \ud83d\ude00 b", well: "a \ud83d\ude00 b" },
    { name: "two leading surrogates then a trailing one", text: "\ud83d\ud83d\ude00", well: "\ufffd\ud83d\ude00" },
    { name: "a pair then a trailing surrogate", text: "\ud83d\ude00\ude00", well: "\ud83d\ude00\ufffd" },
    { name: "a trailing surrogate before a leading one", text: "\ude00\ud83d", well: "\ufffd\ufffd" },
    { name: "plain text", text: "plain é", well: "plain é" },
  ])("replaces $name", ({ text, well }) => {
    expect(wellFormedText(text)).toBe(well);
    // As a UTF-8 reading of the text gives it.
    expect(new TextDecoder().decode(new TextEncoder().encode(text))).toBe(well);
  });
});

describe("wellFormedJson", () => {
  it("well-forms texts nested in arrays and objects, keys included", () => {
    const parsed = JSON.parse(
      '{"messages": [{"role": "user", "content": "hi \\ud83d", "meta": {"tags": ["\\ude00", "\\ud83d\\ude00", 3, null, true]}}],' +
        ' "key \\ud83d": {"\\udc00": "x"}, "n": 1.5}',
    ) as JsonValue;
    expect(wellFormedJson(parsed)).toEqual({
      messages: [{ role: "user", content: "hi \ufffd", meta: { tags: ["\ufffd", "\ud83d\ude00", 3, null, true] } }],
      "key \ufffd": { "\ufffd": "x" },
      n: 1.5,
    });
  });

  it("keeps a __proto__ key an own member", () => {
    const parsed = JSON.parse('{"__proto__": {"polluted": "\\ud83d"}, "a": 1}') as JsonValue;
    const well = wellFormedJson(parsed) as Record<string, JsonValue>;
    expect(Object.getPrototypeOf(well)).toBe(Object.prototype);
    expect(Object.keys(well)).toEqual(["__proto__", "a"]);
    expect(Object.getOwnPropertyDescriptor(well, "__proto__")?.value).toEqual({ polluted: "\ufffd" });
    expect(JSON.stringify(well)).toBe('{"__proto__":{"polluted":"\ufffd"},"a":1}');
  });

  it("gives keys that become equal the first one's place and the last one's value, as JSON.parse does", () => {
    const parsed = JSON.parse('{"\\ud83d": 1, "b": 2, "\\ufffd": 3}') as JsonValue;
    const same = JSON.parse('{"\\ufffd": 1, "b": 2, "\\ufffd": 3}') as JsonValue;
    expect(JSON.stringify(wellFormedJson(parsed))).toBe(JSON.stringify(same));
    expect(JSON.stringify(same)).toBe('{"\ufffd":3,"b":2}');
  });
});

function reply(run: Partial<ImportTraceResponse["run"]>): ImportTraceResponse {
  return {
    detected_schema: "messages",
    adapter_name: "messages",
    support_level: "high",
    import_warnings: ["w"],
    payload_sha256: "ab".repeat(32),
    provenance_status: "unverified",
    provenance_signer: null,
    run: { id: "r", steps: [{ step_index: 0 }], ...run },
  };
}

describe("buildSaveRunRequest", () => {
  it("takes the figures and labels of the import reply", () => {
    const request = buildSaveRunRequest(
      reply({
        title: "T",
        status: "failed",
        summary: "S",
        metrics: { total_duration_ms: 900, total_tokens_in: 120, total_tokens_out: 30, estimated_cost: 0.25 },
      }),
      "",
    );
    expect(request).toEqual({
      title: "T",
      status: "failed",
      summary: "S",
      started_at: null,
      ended_at: null,
      wall_time_ms: 900,
      total_tokens: 150,
      total_tokens_in: 120,
      total_tokens_out: 30,
      total_cost: 0.25,
      source_schema: "messages",
      adapter_name: "messages",
      support_level: "high",
      import_warnings: ["w"],
      raw_payload_text: null,
      payload_sha256: "ab".repeat(32),
      provenance_status: "unverified",
      provenance_signer: null,
      store_raw_payload: false,
      steps: [{ step_index: 0 }],
    });
  });

  it.each([
    { name: "only tokens in", metrics: { total_tokens_in: 120 }, expected: [120, 120, null] },
    { name: "no metrics", metrics: null, expected: [null, null, null] },
  ])("counts tokens with $name", ({ metrics, expected }) => {
    const request = buildSaveRunRequest(reply({ metrics }), "");
    expect([request.total_tokens, request.total_tokens_in, request.total_tokens_out]).toEqual(expected);
  });

  it("keeps an empty status and summary but not an empty title", () => {
    const request = buildSaveRunRequest(reply({ title: "", status: "", summary: "" }), "  ");
    expect([request.title, request.status, request.summary]).toEqual(["Imported Logs Run", "", ""]);
    const missing = buildSaveRunRequest(reply({ title: null, status: null, summary: null }), " Mine ");
    expect([missing.title, missing.status, missing.summary]).toEqual(["Mine", "completed", importedRunSummary]);
  });
});

describe("importFailureText", () => {
  it("passes a command's text on and names an error object", () => {
    expect(importFailureText("Source text exceeds the allowed size limit")).toBe(
      "Something went wrong while analyzing logs: Source text exceeds the allowed size limit",
    );
    expect(importFailureText(new TypeError("bad"))).toBe("Something went wrong while analyzing logs: TypeError: bad");
  });
});
