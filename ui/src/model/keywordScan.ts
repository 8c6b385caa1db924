// Keyword searches over a step's texts and raw values without writing the
// raw values out as JSON first: a run of 5,000 steps with 8 KiB raw fields
// would otherwise build and lower-case 80 MB of text for every search.
//
// The rules read "the texts joined by blanks, with each raw value that is
// not a text written as compact JSON, lower-cased". The keywords are made
// of ASCII letters and blanks, so in that JSON text none can span a quote,
// colon, comma or bracket: each one lies inside a single key or string
// value, or across the blank between two of the joined parts. Searching the
// keys and strings one by one, case-insensitively, plus the seams between
// the parts, finds exactly the same keywords. The one exception, letters
// that JSON escapes such as "\t" add, is handled by searching the escaped
// form of any string that holds such characters.

// Characters that JSON writes as escapes holding letters: the control
// characters and the halves of surrogate pairs.
const escapedLetters = new RegExp(`[${String.fromCharCode(0)}-${String.fromCharCode(0x1f)}\ud800-\udfff]`);
// Longer than the longest keyword searched for.
const seamWidth = 16;

function pushString(text: string, out: string[]): void {
  out.push(escapedLetters.test(text) ? JSON.stringify(text) : text);
}

function pushLeaves(value: unknown, out: string[]): void {
  if (typeof value === "string") {
    pushString(value, out);
  } else if (Array.isArray(value)) {
    for (const item of value) pushLeaves(item, out);
  } else if (value !== null && typeof value === "object") {
    for (const [key, item] of Object.entries(value)) {
      pushString(key, out);
      pushLeaves(item, out);
    }
  }
  // Numbers, booleans and null write no letters a keyword is made of.
}

// The start and end of a part's text, enough to find a keyword across the
// blank that joins two parts.
function edges(part: unknown): [string, string] {
  if (typeof part === "string") return [part.slice(0, seamWidth), part.slice(-seamWidth)];
  if (Array.isArray(part)) return ["[", "]"];
  if (part !== null && typeof part === "object") return ["{", "}"];
  const text = String(JSON.stringify(part) ?? "");
  return [text.slice(0, seamWidth), text.slice(-seamWidth)];
}

// The pieces to search for keywords in `parts` joined by blanks.
export function searchPieces(parts: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const part of parts) pushLeaves(part, out);
  for (let i = 0; i + 1 < parts.length; i++) out.push(`${edges(parts[i])[1]} ${edges(parts[i + 1])[0]}`);
  return out;
}

// Which of `words` (lower-case) occur in the lower-cased pieces. Plain
// substring search: far quicker than a regular expression over long texts.
export function wordsFound(pieces: readonly string[], words: readonly string[]): Set<string> {
  const found = new Set<string>();
  for (const piece of pieces) {
    const lower = piece.toLowerCase();
    for (const word of words) if (!found.has(word) && lower.includes(word)) found.add(word);
  }
  return found;
}

// The first `limit` characters (or more) of a value's compact JSON text,
// written only as far as needed; the whole text when it is shorter.
export function jsonTextPrefix(value: unknown, limit: number): string {
  let out = "";
  const write = (v: unknown): boolean => {
    if (out.length >= limit) return false;
    if (typeof v === "string") {
      let cut = v.length > limit ? v.slice(0, limit + 1) : v;
      // Never split a surrogate pair: JSON would write the half as an escape.
      if (cut.length < v.length && /[\ud800-\udbff]$/.test(cut)) cut = cut.slice(0, -1);
      out += JSON.stringify(cut).slice(0, cut.length < v.length ? -1 : undefined);
      return out.length < limit;
    }
    if (Array.isArray(v)) {
      out += "[";
      for (let i = 0; i < v.length; i++) {
        if (i > 0) out += ",";
        if (!write(v[i] === undefined ? null : v[i])) return false;
      }
      out += "]";
      return true;
    }
    if (v !== null && typeof v === "object") {
      out += "{";
      let first = true;
      for (const [key, item] of Object.entries(v)) {
        if (item === undefined) continue;
        if (!first) out += ",";
        first = false;
        out += `${JSON.stringify(key)}:`;
        if (!write(item)) return false;
      }
      out += "}";
      return true;
    }
    out += String(JSON.stringify(v) ?? "null");
    return true;
  };
  write(value);
  return out;
}
