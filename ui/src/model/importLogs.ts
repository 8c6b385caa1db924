// Rules of the log import view: which uploads it takes, how pasted text
// becomes an import request, and how the import's reply becomes the request
// that stores the run.
import type { ImportTraceRequest, ImportTraceResponse, JsonValue, SaveRunRequest } from "./types";

export const defaultRunTitle = "Imported Logs Run";
export const importedRunSummary = "Imported through Quorvel's local ingestion engine.";

export const maxUploadBytes = 5 * 1024 * 1024;
// The importer measures `source_text` against this many UTF-8 bytes.
export const sourceTextByteLimit = 262_144;
export const uploadExtensions = [".txt", ".log", ".json"] as const;

// The upload error for a chosen file, or null when it may be read.
export function uploadFileError(file: { name: string; size: number }): string | null {
  const name = file.name.toLowerCase();
  if (!uploadExtensions.some((extension) => name.endsWith(extension))) {
    return "Please upload a .txt, .log, or .json file.";
  }
  if (file.size > maxUploadBytes) return "File is too large. Please upload a file under 5 MB.";
  return null;
}

// "order_trace-2024.json" reads "order trace 2024".
export function titleFromFileName(name: string): string {
  return name
    .replace(/\.[^/.]+$/, "")
    .replace(/[_-]+/g, " ")
    .trim();
}

function utf8Length(codePoint: number): number {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

// The longest start of `text` whose UTF-8 encoding fits in `limit` bytes,
// never splitting a character.
export function cutToUtf8Bytes(text: string, limit: number): string {
  if (text.length * 3 <= limit) return text;
  let bytes = 0;
  let end = 0;
  for (const character of text) {
    const size = utf8Length(character.codePointAt(0)!);
    if (bytes + size > limit) break;
    bytes += size;
    end += character.length;
  }
  return text.slice(0, end);
}

export function isBlank(text: string): boolean {
  return text.trim() === "";
}

// The parsed JSON value of the text, or else a one-message transcript
// holding the whole text. One leading byte-order mark is not part of the
// JSON: text copied from a file saved with one starts with it, while an
// uploaded file is decoded without it.
export function importPayload(logText: string, title: string): JsonValue {
  try {
    return JSON.parse(logText.startsWith("\uFEFF") ? logText.slice(1) : logText) as JsonValue;
  } catch {
    return {
      title: title.trim() || defaultRunTitle,
      messages: [{ role: "user", content: logText }],
    };
  }
}

// A surrogate that is not half of a pair: a leading one not followed by a
// trailing one, or a trailing one not preceded by a leading one.
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

// The text with each lone surrogate replaced by U+FFFD, as a UTF-8 reading
// of it gives; pairs stay. This is `String.prototype.toWellFormed`, which
// the page's ES2022 typing does not declare.
export function wellFormedText(text: string): string {
  return text.replace(loneSurrogate, "\uFFFD");
}

// The value with every text well-formed, object keys included. The objects
// are built as JSON.parse builds them, so a key "__proto__" stays an own
// member, and two keys that become equal keep the first one's place and the
// last one's value, as a repeated key does.
export function wellFormedJson(value: JsonValue): JsonValue {
  if (typeof value === "string") return wellFormedText(value);
  if (Array.isArray(value)) return value.map(wellFormedJson);
  if (value === null || typeof value !== "object") return value;
  return Object.fromEntries(Object.entries(value).map(([key, item]) => [wellFormedText(key), wellFormedJson(item)]));
}

// A surrogate as such or as a JSON escape: texts without one parse to
// well-formed values.
const anySurrogate = /[\uD800-\uDFFF]|\\u[dD][89a-fA-F]/;

export interface ImportInput {
  logText: string;
  title: string;
  uploadedFileName: string | null;
}

// The request for `import_trace`. The text is only measured by the importer,
// so a long one travels cut to the importer's limit. Every text goes
// well-formed: JSON.parse takes an escaped half of a pair such as "\ud83d",
// left by loggers that cut a text by UTF-16 length, which the importer
// refuses. The field and the UTF-8 reading of a file give well-formed text,
// but a page string may hold a lone surrogate, so the name and the source
// text are well-formed too. A payload from a text without any surrogate is
// sent as parsed, without a walk through it.
export function buildImportRequest({ logText, title, uploadedFileName }: ImportInput): ImportTraceRequest {
  const payload = importPayload(logText, title);
  return {
    payload: anySurrogate.test(logText) || anySurrogate.test(title) ? wellFormedJson(payload) : payload,
    source_name: wellFormedText(title.trim() || uploadedFileName || defaultRunTitle),
    source_text: wellFormedText(cutToUtf8Bytes(logText, sourceTextByteLimit)),
    persist: false,
  };
}

function present<T>(value: T | null | undefined): value is T {
  return value !== null && value !== undefined;
}

// The request for `save_imported_run` from the import reply and the title
// field.
export function buildSaveRunRequest(reply: ImportTraceResponse, title: string): SaveRunRequest {
  const run = reply.run;
  const metrics = run?.metrics ?? null;
  const tokensIn = metrics?.total_tokens_in;
  const tokensOut = metrics?.total_tokens_out;
  const anyTokens = present(tokensIn) || present(tokensOut);
  const replyTitle = typeof run?.title === "string" && run.title !== "" ? run.title : null;
  return {
    title: title.trim() || replyTitle || defaultRunTitle,
    status: present(run?.status) ? run.status : "completed",
    summary: present(run?.summary) ? run.summary : importedRunSummary,
    started_at: null,
    ended_at: null,
    wall_time_ms: present(metrics?.total_duration_ms) ? metrics.total_duration_ms : null,
    total_tokens: anyTokens ? (tokensIn ?? 0) + (tokensOut ?? 0) : null,
    total_tokens_in: present(tokensIn) ? tokensIn : null,
    total_tokens_out: present(tokensOut) ? tokensOut : null,
    total_cost: present(metrics?.estimated_cost) ? metrics.estimated_cost : null,
    source_schema: reply.detected_schema,
    adapter_name: reply.adapter_name,
    support_level: reply.support_level,
    import_warnings: Array.isArray(reply.import_warnings) ? reply.import_warnings : [],
    raw_payload_text: null,
    payload_sha256: reply.payload_sha256,
    provenance_status: reply.provenance_status,
    provenance_signer: present(reply.provenance_signer) ? reply.provenance_signer : null,
    store_raw_payload: false,
    steps: Array.isArray(run?.steps) ? run.steps : [],
  };
}

// The alert text of a failed import: a command's own error text as it came,
// an error object as its name and message.
export function importFailureText(reason: unknown): string {
  const detail = reason instanceof Error ? `${reason.name}: ${reason.message}` : String(reason);
  return `Something went wrong while analyzing logs: ${detail}`;
}
