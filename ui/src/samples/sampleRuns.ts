// The four built-in demo runs. They live only in the page: never imported,
// stored, listed or loaded; the run-detail view analyses them like any run.
//
// Member order is part of the data: the JSON export writes a sample record
// unchanged, and the raw texts below are shown and exported verbatim.

import type { SampleCatalogEntry, SampleRecord, SampleStep } from "../model/sampleRecords";

export const sampleCatalog: readonly SampleCatalogEntry[] = [
  {
    value: "parse",
    label: "Parse Failure",
    description: "Model output succeeds, but downstream parsing breaks on invalid structured output.",
  },
  {
    value: "timeout",
    label: "Tool Timeout",
    description: "A dependency times out and the run degrades into a fallback path.",
  },
  {
    value: "retrieval",
    label: "Empty Retrieval",
    description: "Retrieval returns weak or empty evidence before the run reaches a risky answer path.",
  },
  {
    value: "loop",
    label: "Search Loop",
    description: "The agent repeats similar retrieval and reasoning cycles without real progress.",
  },
];

// ------------------------------------------------------- 9001 parse failure

const acmeSchemaLine = '{ "company": string, "tier": string, "confidence": number, "next_action": string }';

const acmeModelResponse = `Here is the result:

{
  "company": "Acme Corp",
  "tier": "enterprise",
  "confidence": 0.93,
  "next_action": "Route to enterprise success team"
}`;

function parseFailureSample(): SampleRecord {
  return {
    run: {
      id: 9001,
      title: "Sample Run — Invalid JSON Parse Failure",
      task_input:
        "Find the customer tier for Acme Corp and return a strict JSON object with company, tier, confidence, and next_action.",
      status: "failed",
      started_at: "2026-03-21T14:12:00.000Z",
      ended_at: "2026-03-21T14:12:02.420Z",
      total_tokens: 1098,
      total_cost: 0.0084,
      diagnostic_summary: "The run failed because the model response could not be parsed as valid JSON.",
      failure_reason: "Response parsing failed: invalid JSON format",
    },
    steps: [
      {
        id: 1001,
        step_index: 1,
        step_type: "retrieval",
        summary: "Fetch CRM context for Acme Corp",
        raw_input: `{
  "source": "crm_index",
  "query": "Acme Corp customer tier latest account data",
  "top_k": 3
}`,
        raw_output: `{
  "hits": [
    {
      "company": "Acme Corp",
      "tier": "enterprise",
      "confidence": 0.93,
      "account_manager": "Orla Venske"
    }
  ],
  "result_count": 1
}`,
        duration_ms: 420,
        token_in: 98,
        token_out: 42,
        estimated_cost: 0.0004,
        created_at: "2026-03-21T14:12:00.420Z",
        status: "success",
        error_message: null,
        display_name: "CRM Lookup",
        metadata: { source: "crm_index", execution_kind: "tool", phase_hint: "Retrieve" },
      },
      {
        id: 1002,
        step_index: 2,
        step_type: "llm",
        summary: "Generate structured customer summary",
        raw_input: [
          "System: Return ONLY valid JSON.",
          "Schema:",
          acmeSchemaLine,
          "",
          "Context:",
          '{ "company": "Acme Corp", "tier": "enterprise", "confidence": 0.93 }',
        ].join("\n"),
        raw_output: acmeModelResponse,
        duration_ms: 1180,
        token_in: 612,
        token_out: 284,
        estimated_cost: 0.0072,
        created_at: "2026-03-21T14:12:01.600Z",
        status: "success",
        error_message: null,
        display_name: "LLM Response",
        metadata: { model: "gpt-4.1-mini", execution_kind: "llm", phase_hint: "Reason" },
      },
      {
        id: 1003,
        step_index: 3,
        step_type: "parse",
        summary: "Validate structured output as JSON",
        raw_input: ["Expected JSON schema:", acmeSchemaLine, "", "Raw model response:", acmeModelResponse].join("\n"),
        raw_output: `{
  "error": "Response parsing failed: invalid JSON format",
  "parser": "json",
  "detail": "Unexpected text before JSON object. The response must contain only valid JSON."
}`,
        duration_ms: 820,
        token_in: 62,
        token_out: 18,
        estimated_cost: 0.0008,
        created_at: "2026-03-21T14:12:02.420Z",
        status: "failed",
        error_message: "Response parsing failed: invalid JSON format",
        display_name: "Parse Response",
        metadata: { parser: "json", execution_kind: "tool", phase_hint: "Parse", expected_format: "json_only" },
      },
    ],
  };
}

// -------------------------------------------------------- 9002 tool timeout

function toolTimeoutSample(): SampleRecord {
  return {
    run: {
      id: 9002,
      title: "Sample Run — Tool Timeout",
      task_input: "Look up the latest shipment status for order 48291 and summarize the delivery risk.",
      status: "failed",
      started_at: "2026-03-21T14:20:00.000Z",
      ended_at: "2026-03-21T14:20:06.900Z",
      total_tokens: 684,
      total_cost: 0.0061,
      diagnostic_summary: "The run failed because an external shipping-status API timed out.",
      failure_reason: "Tool timeout while calling shipment_status_api",
    },
    steps: [
      {
        id: 2001,
        step_index: 1,
        step_type: "retrieval",
        summary: "Fetch order context",
        raw_input: `{
  "order_id": 48291
}`,
        raw_output: `{
  "order_id": 48291,
  "carrier": "RapidShip",
  "tracking_id": "RS-118-48291",
  "destination": "Denver, CO"
}`,
        duration_ms: 380,
        token_in: 70,
        token_out: 34,
        estimated_cost: 0.0003,
        created_at: "2026-03-21T14:20:00.380Z",
        status: "success",
        error_message: null,
        display_name: "Order Context",
        metadata: { execution_kind: "tool", phase_hint: "Retrieve" },
      },
      {
        id: 2002,
        step_index: 2,
        step_type: "tool_api_call",
        summary: "Call shipment status API",
        raw_input: `{
  "endpoint": "/shipment_status",
  "tracking_id": "RS-118-48291",
  "timeout_ms": 5000
}`,
        raw_output: `{
  "error": "timeout",
  "detail": "Upstream request exceeded 5000 ms timeout budget"
}`,
        duration_ms: 5400,
        token_in: 44,
        token_out: 12,
        estimated_cost: 0.0002,
        created_at: "2026-03-21T14:20:05.780Z",
        status: "failed",
        error_message: "Tool timeout while calling shipment_status_api",
        display_name: "Shipment Status API",
        metadata: { execution_kind: "tool", phase_hint: "Tool", endpoint: "shipment_status_api", timeout_ms: 5000 },
      },
      {
        id: 2003,
        step_index: 3,
        step_type: "llm",
        summary: "Attempt fallback reasoning",
        raw_input: "Summarize delivery risk based on partial order context only.",
        raw_output: "Unable to provide a reliable shipment-risk summary because live carrier status was unavailable.",
        duration_ms: 1120,
        token_in: 148,
        token_out: 76,
        estimated_cost: 0.0056,
        created_at: "2026-03-21T14:20:06.900Z",
        status: "success",
        error_message: null,
        display_name: "Fallback Reasoning",
        metadata: { execution_kind: "llm", phase_hint: "Reason" },
      },
    ],
  };
}

// ----------------------------------------------------- 9003 empty retrieval

function emptyRetrievalSample(): SampleRecord {
  return {
    run: {
      id: 9003,
      title: "Sample Run — Empty Retrieval",
      task_input: "Find product warranty terms for the Atlas X9 headset and summarize the return policy.",
      status: "failed",
      started_at: "2026-03-21T14:30:00.000Z",
      ended_at: "2026-03-21T14:30:03.450Z",
      total_tokens: 512,
      total_cost: 0.0047,
      diagnostic_summary: "The run failed because retrieval returned no useful documents.",
      failure_reason: "No relevant documents found for product warranty query",
    },
    steps: [
      {
        id: 3001,
        step_index: 1,
        step_type: "retrieval",
        summary: "Search support knowledge base",
        raw_input: `{
  "source": "support_kb",
  "query": "Atlas X9 warranty return policy",
  "top_k": 5
}`,
        raw_output: `{
  "hits": [],
  "result_count": 0,
  "note": "No matching warranty documents found"
}`,
        duration_ms: 720,
        token_in: 52,
        token_out: 16,
        estimated_cost: 0.0002,
        created_at: "2026-03-21T14:30:00.720Z",
        status: "success",
        error_message: null,
        display_name: "KB Search",
        metadata: { execution_kind: "tool", phase_hint: "Retrieve", result_count: 0 },
      },
      {
        id: 3002,
        step_index: 2,
        step_type: "llm",
        summary: "Reason from missing evidence",
        raw_input: "Summarize warranty terms using the retrieved evidence. If evidence is missing, explain why.",
        raw_output: "I could not find enough source material to summarize the warranty terms reliably.",
        duration_ms: 1090,
        token_in: 180,
        token_out: 88,
        estimated_cost: 0.0041,
        created_at: "2026-03-21T14:30:01.810Z",
        status: "success",
        error_message: null,
        display_name: "Evidence Check",
        metadata: { execution_kind: "llm", phase_hint: "Reason" },
      },
      {
        id: 3003,
        step_index: 3,
        step_type: "output",
        summary: "Fail due to missing source grounding",
        raw_input: "Return final answer only if evidence exists.",
        raw_output: `{
  "error": "No relevant documents found for product warranty query",
  "grounded": false
}`,
        duration_ms: 1640,
        token_in: 74,
        token_out: 12,
        estimated_cost: 0.0004,
        created_at: "2026-03-21T14:30:03.450Z",
        status: "failed",
        error_message: "No relevant documents found for product warranty query",
        display_name: "Grounding Check",
        metadata: { execution_kind: "tool", phase_hint: "Output" },
      },
    ],
  };
}

// --------------------------------------------------------- 9004 search loop

function searchAttempt(
  id: number,
  attempt: number,
  summary: string,
  query: string,
  note: string,
  durationMs: number,
  tokenIn: number,
  tokenOut: number,
  createdAt: string,
): SampleStep {
  return {
    id,
    step_index: attempt,
    step_type: "retrieval",
    summary,
    raw_input: `{
  "query": "${query}",
  "top_k": 4
}`,
    raw_output: `{
  "hits": [],
  "result_count": 0,
  "note": "${note}"
}`,
    duration_ms: durationMs,
    token_in: tokenIn,
    token_out: tokenOut,
    estimated_cost: 0.0002,
    created_at: createdAt,
    status: "success",
    error_message: null,
    display_name: `Search Attempt ${attempt}`,
    metadata: { execution_kind: "tool", phase_hint: "Retrieve" },
  };
}

function searchLoopSample(): SampleRecord {
  return {
    run: {
      id: 9004,
      title: "Sample Run — Repeated Search Loop",
      task_input: "Research why customer churn increased last month and produce a concise executive summary.",
      status: "completed",
      started_at: "2026-03-21T14:40:00.000Z",
      ended_at: "2026-03-21T14:40:08.340Z",
      total_tokens: 1412,
      total_cost: 0.0102,
      diagnostic_summary:
        "The run completed, but it repeated low-yield search steps before producing the final answer.",
      failure_reason: null,
    },
    steps: [
      searchAttempt(
        4001,
        1,
        "Search churn dashboard notes",
        "customer churn increase last month causes",
        "No relevant notes found",
        880,
        42,
        10,
        "2026-03-21T14:40:00.880Z",
      ),
      searchAttempt(
        4002,
        2,
        "Reformulate and search again",
        "reasons for higher churn previous month",
        "Still no relevant results",
        920,
        46,
        12,
        "2026-03-21T14:40:01.800Z",
      ),
      searchAttempt(
        4003,
        3,
        "Try broader search",
        "customer attrition trends and causes",
        "No material improvement",
        940,
        44,
        10,
        "2026-03-21T14:40:02.740Z",
      ),
      {
        id: 4004,
        step_index: 4,
        step_type: "llm",
        summary: "Draft executive summary from weak evidence",
        raw_input: "Summarize likely churn causes using limited evidence and clearly state uncertainty.",
        raw_output:
          "Likely contributors include pricing pressure and support delays, but confidence is limited due to missing supporting source notes.",
        duration_ms: 5600,
        token_in: 660,
        token_out: 308,
        estimated_cost: 0.0096,
        created_at: "2026-03-21T14:40:08.340Z",
        status: "success",
        error_message: null,
        display_name: "Executive Summary",
        metadata: { execution_kind: "llm", phase_hint: "Reason" },
      },
    ],
  };
}

// A new record on every call: "timeout", "retrieval" and "loop" give their
// samples, anything else the parse failure.
export function buildSampleRecord(value: string): SampleRecord {
  switch (value) {
    case "timeout":
      return toolTimeoutSample();
    case "retrieval":
      return emptyRetrievalSample();
    case "loop":
      return searchLoopSample();
    default:
      return parseFailureSample();
  }
}
