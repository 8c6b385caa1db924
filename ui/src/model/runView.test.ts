import { describe, expect, it } from "vitest";
import { runTotalTokens, runWallTime, stepTokenTotal, toRunDetailView } from "./runView";
import type { JsonValue, StoredRun, StoredStep } from "./types";

function storedRun(overrides: Partial<StoredRun> = {}): StoredRun {
  return {
    id: 12,
    title: "Checkout agent",
    status: "failed",
    summary: "Imported from messages",
    started_at: "2026-01-01T00:00:00Z",
    ended_at: null,
    wall_time_ms: 900,
    total_tokens: 300,
    total_tokens_in: 200,
    total_tokens_out: 100,
    total_cost: 0.25,
    source_schema: "messages",
    adapter_name: "messages",
    support_level: "high",
    import_warnings: ["w1"],
    raw_payload_text: "{}",
    payload_sha256: "ab".repeat(32),
    provenance_status: "unverified",
    provenance_signer: null,
    created_at: "2026-01-01 00:00:00",
    updated_at: "2026-01-01 00:00:01",
    ...overrides,
  };
}

function storedStep(overrides: Partial<StoredStep> = {}): StoredStep {
  return {
    id: 1,
    run_id: 12,
    step_index: 0,
    step_type: "llm",
    display_name: null,
    summary: null,
    status: "completed",
    duration_ms: null,
    error_message: null,
    raw_input: null,
    raw_output: null,
    metadata: null,
    ...overrides,
  };
}

describe("toRunDetailView", () => {
  it("maps every member in order and drops the store's times", () => {
    const steps = [storedStep()];
    const detail = toRunDetailView({ run: storedRun(), steps });
    expect(Object.keys(detail.run)).toEqual([
      "id",
      "title",
      "task_input",
      "status",
      "started_at",
      "ended_at",
      "wall_time_ms",
      "total_tokens",
      "total_tokens_in",
      "total_tokens_out",
      "total_cost",
      "diagnostic_summary",
      "failure_reason",
      "source_schema",
      "adapter_name",
      "support_level",
      "import_warnings",
      "original_payload_text",
      "payload_sha256",
      "provenance_status",
      "provenance_signer",
    ]);
    expect(detail.run).toMatchObject({
      id: 12,
      title: "Checkout agent",
      task_input: "",
      status: "failed",
      wall_time_ms: 900,
      total_tokens: 300,
      total_cost: 0.25,
      diagnostic_summary: "Imported from messages",
      failure_reason: null,
      original_payload_text: "{}",
      import_warnings: ["w1"],
    });
    expect(detail.steps).toBe(steps);
  });

  it.each([
    { name: "null title", run: { title: null }, want: { title: "Run 12" } },
    { name: "empty title stays", run: { title: "" }, want: { title: "" } },
    { name: "null status", run: { status: null }, want: { status: "completed" } },
    { name: "null cost", run: { total_cost: null }, want: { total_cost: 0 } },
    { name: "null warnings", run: { import_warnings: null as unknown as string[] }, want: { import_warnings: [] } },
    { name: "zero wall time kept", run: { wall_time_ms: 0 }, want: { wall_time_ms: 0 } },
    { name: "null wall time from steps", run: { wall_time_ms: null }, want: { wall_time_ms: 350 } },
  ])("$name", ({ run, want }) => {
    const steps = [
      storedStep({ duration_ms: 300 }),
      storedStep({ duration_ms: null }),
      storedStep({ duration_ms: 50 }),
    ];
    expect(toRunDetailView({ run: storedRun(run), steps }).run).toMatchObject(want);
  });

  it("tolerates a reply without run or steps", () => {
    const detail = toRunDetailView({});
    expect(detail.steps).toEqual([]);
    expect(detail.run).toMatchObject({ status: "completed", total_cost: 0, wall_time_ms: 0, total_tokens: 0 });
    expect(toRunDetailView(null).steps).toEqual([]);
  });
});

describe("token totals", () => {
  it.each([
    { metadata: { token_count: 0, input_tokens: 30, completion_tokens: 12 }, total: 42 },
    { metadata: { token_count: 7, input_tokens: 30 }, total: 7 },
    { metadata: { token_count: -5, prompt_tokens: 1, output_tokens: 2 }, total: 3 },
    { metadata: { prompt_tokens: 0, input_tokens: 30, completion_tokens: 12 }, total: 12 },
    { metadata: { prompt_tokens: "30", input_tokens: 5 }, total: 5 },
    { metadata: null, total: 0 },
    { metadata: "tokens", total: 0 },
  ])("a step with $metadata counts $total", ({ metadata, total }) => {
    expect(stepTokenTotal(storedStep({ metadata: metadata as JsonValue }))).toBe(total);
  });

  const steps = [
    storedStep({ metadata: { token_count: 0, input_tokens: 30, completion_tokens: 12 } }),
    storedStep({ metadata: { total_tokens: 999 } }),
  ];
  it.each([
    { run: { total_tokens: 500 }, total: 500 },
    { run: { total_tokens: 0, total_tokens_in: null, total_tokens_out: null }, total: 42 },
    { run: { total_tokens: null, total_tokens_in: 10, total_tokens_out: null }, total: 10 },
    { run: { total_tokens: -1, total_tokens_in: 0, total_tokens_out: 4 }, total: 4 },
    { run: { total_tokens: 0, total_tokens_in: 0, total_tokens_out: 0 }, total: 42 },
  ])("a run with $run counts $total", ({ run, total }) => {
    expect(runTotalTokens(storedRun(run), steps)).toBe(total);
    expect(runTotalTokens(storedRun(run), [])).toBe(total === 42 ? 0 : total);
  });

  it("sums finite step durations for a missing wall time", () => {
    const timed = [storedStep({ duration_ms: 10 }), storedStep({ duration_ms: NaN }), storedStep({ duration_ms: 5 })];
    expect(runWallTime({ wall_time_ms: null }, timed)).toBe(15);
    expect(runWallTime({ wall_time_ms: 0 }, timed)).toBe(0);
  });
});
