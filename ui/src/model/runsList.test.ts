import { describe, expect, it } from "vitest";
import {
  metricsLine,
  runStatusPillTone,
  toggleCompareSelection,
  toRunListRow,
  visibleRuns,
  type RunListRow,
} from "./runsList";
import { toRunDetailView } from "./runView";
import { summaryCostText, summaryTokensText } from "./summaryFigures";
import type { StoredRun, StoredStep } from "./types";

function stored(fields: Partial<StoredRun>): StoredRun {
  return {
    id: 1,
    title: null,
    status: null,
    summary: null,
    started_at: null,
    ended_at: null,
    wall_time_ms: null,
    total_tokens: null,
    total_tokens_in: null,
    total_tokens_out: null,
    total_cost: null,
    source_schema: null,
    adapter_name: null,
    support_level: null,
    import_warnings: [],
    raw_payload_text: null,
    payload_sha256: null,
    provenance_status: null,
    provenance_signer: null,
    created_at: "",
    updated_at: "",
    ...fields,
  };
}

const row = (fields: Partial<StoredRun>): RunListRow => toRunListRow(stored(fields));

describe("toRunListRow", () => {
  it("falls back to Run <id> and completed", () => {
    const r = row({ id: 12, title: "", status: "", summary: "" });
    expect([r.title, r.status, r.diagnostic_summary]).toEqual(["Run 12", "completed", null]);
  });
});

describe("metricsLine", () => {
  const times = { started_at: "2026-01-05T10:00:00.000Z", ended_at: "2026-01-05T10:00:02.500Z" };
  const cases: { name: string; run: Partial<StoredRun>; line: string }[] = [
    { name: "nothing stored", run: {}, line: "Tokens: 0 | Cost: $0.0000 | Wall Time: -" },
    {
      name: "no cost stored",
      run: { total_tokens: 120, total_cost: null },
      line: "Tokens: 120 | Cost: $0.0000 | Wall Time: -",
    },
    { name: "a cost of 0.0061", run: { total_cost: 0.0061 }, line: "Tokens: 0 | Cost: $0.006100 | Wall Time: -" },
    { name: "a cost of 0.0342", run: { total_cost: 0.0342 }, line: "Tokens: 0 | Cost: $0.0342 | Wall Time: -" },
    { name: "a long cost", run: { total_cost: 0.1 + 0.2 }, line: "Tokens: 0 | Cost: $0.3000 | Wall Time: -" },
    {
      name: "a cost below a millionth",
      run: { total_cost: 0.0000005 },
      line: "Tokens: 0 | Cost: $<0.000001 | Wall Time: -",
    },
    {
      name: "a stored total",
      run: { total_tokens: 1520, total_tokens_in: 1000, total_tokens_out: 20 },
      line: "Tokens: 1520 | Cost: $0.0000 | Wall Time: -",
    },
    {
      name: "in + out only",
      run: { total_tokens: 0, total_tokens_in: 500, total_tokens_out: 184 },
      line: "Tokens: 684 | Cost: $0.0000 | Wall Time: -",
    },
    { name: "out only", run: { total_tokens_out: 40 }, line: "Tokens: 40 | Cost: $0.0000 | Wall Time: -" },
    {
      name: "a stored wall time without start and end",
      run: { wall_time_ms: 8450 },
      line: "Tokens: 0 | Cost: $0.0000 | Wall Time: -",
    },
    {
      name: "a stored wall time with only a start",
      run: { wall_time_ms: 8450, started_at: times.started_at },
      line: "Tokens: 0 | Cost: $0.0000 | Wall Time: -",
    },
    {
      name: "both times present",
      run: { ...times, wall_time_ms: 9, total_tokens: 640, total_cost: 0.0061 },
      line: "Tokens: 640 | Cost: $0.006100 | Wall Time: 2500 ms",
    },
  ];

  it.each(cases)("shows $name", ({ run, line }) => {
    expect(metricsLine(row(run))).toBe(line);
  });

  // The list has no steps: the run detail given the same run without steps
  // writes the same figures on its Tokens and Cost cards.
  it.each(cases)("reads as the Summary cards for $name", ({ run }) => {
    const detail = toRunDetailView({ run: stored(run), steps: [] }).run;
    const [, tokens, cost] = /^Tokens: (.*) \| Cost: \$(.*) \| Wall Time: /.exec(metricsLine(row(run)))!;
    expect(tokens).toBe(summaryTokensText(detail.total_tokens));
    expect(`$${cost}`.replace("$<", "<$")).toBe(summaryCostText(detail.total_cost));
  });

  it("reads 0 tokens for a run whose only token counts lie in its steps, which the list does not load", () => {
    const step = { metadata: { prompt_tokens: 30, completion_tokens: 12 } } as unknown as StoredStep;
    expect(toRunDetailView({ run: stored({}), steps: [step] }).run.total_tokens).toBe(42);
    expect(metricsLine(row({}))).toBe("Tokens: 0 | Cost: $0.0000 | Wall Time: -");
  });
});

describe("visibleRuns", () => {
  const rows = [
    row({ id: 2, title: "Checkout", status: "failed" }),
    row({ id: 10, title: "Payment", status: "completed", summary: "tool FAILURE seen" }),
    row({ id: 7, title: null, status: "" }),
    row({ id: 3, title: "Caps", status: "Completed" }),
    row({ id: 4, title: "Other", status: "success" }),
  ];
  it.each([
    { search: "", filter: "all", ids: [10, 7, 4, 3, 2] },
    { search: "  FAIL ", filter: "all", ids: [10, 2] },
    { search: "run 7", filter: "all", ids: [7] },
    { search: "", filter: "completed", ids: [10, 7] },
    { search: "", filter: "failed", ids: [2] },
    { search: "", filter: "running", ids: [] },
    { search: "fail", filter: "completed", ids: [10] },
  ] as const)("search $search with filter $filter", ({ search, filter, ids }) => {
    expect(visibleRuns(rows, search, filter).map((r) => r.id)).toEqual(ids);
  });
});

describe("toggleCompareSelection", () => {
  it("keeps the last two picks in order", () => {
    let selected: number[] = [];
    for (const id of [3, 5, 9]) selected = toggleCompareSelection(selected, id);
    expect(selected).toEqual([5, 9]);
    expect(toggleCompareSelection(selected, 5)).toEqual([9]);
    expect(toggleCompareSelection([9], 9)).toEqual([]);
  });
});

describe("runStatusPillTone", () => {
  it.each([
    ["failed", "red"],
    ["completed", "green"],
    ["running", "yellow"],
    ["Completed", "grey"],
    ["success", "grey"],
  ])("%s is %s", (status, tone) => {
    expect(runStatusPillTone(status)).toBe(tone);
  });
});
