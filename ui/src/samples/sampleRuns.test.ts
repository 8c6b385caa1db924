import { describe, expect, it } from "vitest";
import { elapsedMs } from "../model/steps";
import { buildSampleRecord, sampleCatalog } from "./sampleRuns";

const runKeys = [
  "id",
  "title",
  "task_input",
  "status",
  "started_at",
  "ended_at",
  "total_tokens",
  "total_cost",
  "diagnostic_summary",
  "failure_reason",
];
const stepKeys = [
  "id",
  "step_index",
  "step_type",
  "summary",
  "raw_input",
  "raw_output",
  "duration_ms",
  "token_in",
  "token_out",
  "estimated_cost",
  "created_at",
  "status",
  "error_message",
  "display_name",
  "metadata",
];

describe("sample catalogue", () => {
  it("lists the four demos in display order", () => {
    expect(sampleCatalog.map((e) => [e.value, e.label])).toEqual([
      ["parse", "Parse Failure"],
      ["timeout", "Tool Timeout"],
      ["retrieval", "Empty Retrieval"],
      ["loop", "Search Loop"],
    ]);
  });

  it.each([
    { value: "parse", id: 9001 },
    { value: "timeout", id: 9002 },
    { value: "retrieval", id: 9003 },
    { value: "loop", id: 9004 },
    { value: "anything", id: 9001 },
    { value: "", id: 9001 },
  ])("$value opens sample $id", ({ value, id }) => {
    expect(buildSampleRecord(value).run.id).toBe(id);
  });

  it("builds a new record on every call", () => {
    const first = buildSampleRecord("loop");
    first.run.title = "changed";
    first.steps[0].metadata.execution_kind = "llm";
    first.steps.pop();
    const second = buildSampleRecord("loop");
    expect(second.run.title).toBe("Sample Run — Repeated Search Loop");
    expect(second.steps).toHaveLength(4);
    expect(second.steps[0].metadata.execution_kind).toBe("tool");
  });
});

describe("sample timing, tokens and cost", () => {
  it.each([
    { value: "parse", span: 2420, steps: 3, tokens: 1098, stepTokens: 1116, cost: 0.0084, status: "failed" },
    { value: "timeout", span: 6900, steps: 3, tokens: 684, stepTokens: 384, cost: 0.0061, status: "failed" },
    { value: "retrieval", span: 3450, steps: 3, tokens: 512, stepTokens: 422, cost: 0.0047, status: "failed" },
    { value: "loop", span: 8340, steps: 4, tokens: 1412, stepTokens: 1132, cost: 0.0102, status: "completed" },
  ])("$value spans $span ms", ({ value, span, steps, tokens, stepTokens, cost, status }) => {
    const { run, steps: list } = buildSampleRecord(value);
    expect(Object.keys(run)).toEqual(runKeys);
    expect(run.status).toBe(status);
    expect(list).toHaveLength(steps);
    expect(list.reduce((sum, s) => sum + s.duration_ms, 0)).toBe(span);
    expect(elapsedMs(run.started_at, run.ended_at)).toBe(span);
    expect(run.total_tokens).toBe(tokens);
    expect(list.reduce((sum, s) => sum + s.token_in + s.token_out, 0)).toBe(stepTokens);
    expect(run.total_cost).toBe(cost);
    expect(list.reduce((sum, s) => sum + s.estimated_cost, 0)).toBeCloseTo(cost, 12);

    let elapsed = 0;
    list.forEach((step, position) => {
      expect(Object.keys(step)).toEqual(stepKeys);
      expect(step.step_index).toBe(position + 1);
      expect(step.id).toBe((run.id - 9000) * 1000 + position + 1);
      elapsed += step.duration_ms;
      expect(elapsedMs(run.started_at, step.created_at)).toBe(elapsed);
      expect(step.error_message === null).toBe(step.status !== "failed");
    });
    expect(list[list.length - 1].created_at).toBe(run.ended_at);
    expect(run.failure_reason).toBe(list.find((s) => s.status === "failed")?.error_message ?? null);
  });
});

// The raw texts as the user sees them: objects in two-space JSON with their
// members in the given order, and the model transcript of the parse sample.
const json = (value: unknown) => JSON.stringify(value, null, 2);
const schemaLine = '{ "company": string, "tier": string, "confidence": number, "next_action": string }';
const acmeAnswer = [
  "Here is the result:",
  "",
  "{",
  '  "company": "Acme Corp",',
  '  "tier": "enterprise",',
  '  "confidence": 0.93,',
  '  "next_action": "Route to enterprise success team"',
  "}",
].join("\n");

const rawTexts: Record<number, [string, string]> = {
  1001: [
    json({ source: "crm_index", query: "Acme Corp customer tier latest account data", top_k: 3 }),
    json({
      hits: [{ company: "Acme Corp", tier: "enterprise", confidence: 0.93, account_manager: "Orla Venske" }],
      result_count: 1,
    }),
  ],
  1002: [
    [
      "System: Return ONLY valid JSON.",
      "Schema:",
      schemaLine,
      "",
      "Context:",
      '{ "company": "Acme Corp", "tier": "enterprise", "confidence": 0.93 }',
    ].join("\n"),
    acmeAnswer,
  ],
  1003: [
    ["Expected JSON schema:", schemaLine, "", "Raw model response:", acmeAnswer].join("\n"),
    json({
      error: "Response parsing failed: invalid JSON format",
      parser: "json",
      detail: "Unexpected text before JSON object. The response must contain only valid JSON.",
    }),
  ],
  2001: [
    json({ order_id: 48291 }),
    json({ order_id: 48291, carrier: "RapidShip", tracking_id: "RS-118-48291", destination: "Denver, CO" }),
  ],
  2002: [
    json({ endpoint: "/shipment_status", tracking_id: "RS-118-48291", timeout_ms: 5000 }),
    json({ error: "timeout", detail: "Upstream request exceeded 5000 ms timeout budget" }),
  ],
  2003: [
    "Summarize delivery risk based on partial order context only.",
    "Unable to provide a reliable shipment-risk summary because live carrier status was unavailable.",
  ],
  3001: [
    json({ source: "support_kb", query: "Atlas X9 warranty return policy", top_k: 5 }),
    json({ hits: [], result_count: 0, note: "No matching warranty documents found" }),
  ],
  3002: [
    "Summarize warranty terms using the retrieved evidence. If evidence is missing, explain why.",
    "I could not find enough source material to summarize the warranty terms reliably.",
  ],
  3003: [
    "Return final answer only if evidence exists.",
    json({ error: "No relevant documents found for product warranty query", grounded: false }),
  ],
  4001: [
    json({ query: "customer churn increase last month causes", top_k: 4 }),
    json({ hits: [], result_count: 0, note: "No relevant notes found" }),
  ],
  4002: [
    json({ query: "reasons for higher churn previous month", top_k: 4 }),
    json({ hits: [], result_count: 0, note: "Still no relevant results" }),
  ],
  4003: [
    json({ query: "customer attrition trends and causes", top_k: 4 }),
    json({ hits: [], result_count: 0, note: "No material improvement" }),
  ],
  4004: [
    "Summarize likely churn causes using limited evidence and clearly state uncertainty.",
    "Likely contributors include pricing pressure and support delays, but confidence is limited due to missing supporting source notes.",
  ],
};

describe("sample raw texts", () => {
  const steps = sampleCatalog.flatMap((entry) => buildSampleRecord(entry.value).steps);

  it.each(steps.map((step) => ({ id: step.id, step })))("step $id", ({ id, step }) => {
    expect([step.raw_input, step.raw_output]).toEqual(rawTexts[id]);
    for (const text of [step.raw_input, step.raw_output]) {
      if (!text.startsWith("{")) continue;
      expect(text.startsWith("{\n")).toBe(true);
      expect(text.endsWith("\n}")).toBe(true);
      expect(json(JSON.parse(text))).toBe(text);
    }
  });

  it("covers every step", () => {
    expect(steps.map((s) => s.id).sort()).toEqual(Object.keys(rawTexts).map(Number).sort());
  });

  it("keeps the sample metadata", () => {
    const byId = new Map(steps.map((s) => [s.id, s.metadata]));
    expect(JSON.stringify(byId.get(1003))).toBe(
      '{"parser":"json","execution_kind":"tool","phase_hint":"Parse","expected_format":"json_only"}',
    );
    expect(JSON.stringify(byId.get(2002))).toBe(
      '{"execution_kind":"tool","phase_hint":"Tool","endpoint":"shipment_status_api","timeout_ms":5000}',
    );
    expect(JSON.stringify(byId.get(3001))).toBe('{"execution_kind":"tool","phase_hint":"Retrieve","result_count":0}');
    expect(JSON.stringify(byId.get(1002))).toBe(
      '{"model":"gpt-4.1-mini","execution_kind":"llm","phase_hint":"Reason"}',
    );
  });
});
