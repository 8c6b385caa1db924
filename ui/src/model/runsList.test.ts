import { describe, expect, it } from "vitest";
import {
  metricsLine,
  runStatusPillTone,
  toggleCompareSelection,
  toRunListRow,
  visibleRuns,
  type RunListRow,
} from "./runsList";
import type { StoredRun } from "./types";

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
  it.each([
    {
      name: "stored figures",
      run: { total_tokens: 1520, total_cost: 0.0342, wall_time_ms: 8450 },
      line: "Tokens: 1520 | Cost: $0.0342 | Wall Time: 8450 ms",
    },
    {
      name: "start and end times",
      run: {
        total_tokens: 0,
        total_cost: 0,
        started_at: "2026-01-05T10:00:00.000Z",
        ended_at: "2026-01-05T10:00:02.500Z",
        wall_time_ms: 9,
      },
      line: "Tokens: 0 | Cost: $0 | Wall Time: 2500 ms",
    },
    { name: "nothing stored", run: {}, line: "Tokens: - | Cost: - | Wall Time: -" },
    { name: "a long cost", run: { total_cost: 0.1 + 0.2 }, line: "Tokens: - | Cost: $0.3 | Wall Time: -" },
  ])("shows $name", ({ run, line }) => {
    expect(metricsLine(row(run))).toBe(line);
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
