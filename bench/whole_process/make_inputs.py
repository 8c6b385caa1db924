#!/usr/bin/env python3
"""Inputs of the whole-process benchmarks, the largest the commands accept.

usage: make_inputs.py OUT_DIR
    Writes, deterministically:
      otlp-5mib.json             an OpenTelemetry trace of 3,200 spans (4.9 MB compact)
      import-otlp-5mib.args.json import_trace's argument: that trace as the payload
      save-args.json             save_imported_run's argument: 5,000 steps with
                                 8 KiB raw fields (82 MB)
usage: make_inputs.py --analyze DETAIL_REPLY.json OUT.json
    Writes analyze_run's argument as the page builds it from a get_run_detail
    reply (the page's buildAnalyzeRequest)."""
import json
import os
import random
import sys


def attr(key, value):
    if isinstance(value, int):
        return {"key": key, "value": {"intValue": str(value)}}
    return {"key": key, "value": {"stringValue": value}}


def otlp_trace():
    random.seed(7)
    words = ("the agent retrieved documents about warranty policy and called the tool "
             "to compute totals before drafting an answer").split()
    spans = []
    for i in range(3200):
        start = 1700000000000000000 + i * 5_000_000
        kind = random.choice(["LLM", "TOOL", "RETRIEVER", "CHAIN", "AGENT"])
        text = " ".join(random.choice(words) for _ in range(random.randint(20, 120)))
        spans.append({
            "traceId": "%032x" % 7, "spanId": "%016x" % (i + 1), "parentSpanId": "%016x" % max(i, 1),
            "name": f"{kind.lower()}_step_{i}", "kind": 1, "startTimeUnixNano": str(start),
            "endTimeUnixNano": str(start + random.randint(1, 3000) * 1_000_000),
            "attributes": [attr("openinference.span.kind", kind), attr("input.value", text),
                           attr("output.value", text[::-1]),
                           attr("llm.token_count.prompt", random.randint(10, 4000)),
                           attr("llm.token_count.completion", random.randint(1, 900)),
                           attr("llm.model_name", "model-x")],
            "status": {"code": random.choice([0, 1, 1, 1, 2])}})
    return {"resourceSpans": [{"resource": {"attributes": [attr("service.name", "agent")]},
                               "scopeSpans": [{"scope": {"name": "openinference"}, "spans": spans}]}]}


def large_run_args():
    steps = [{"id": i, "step_index": i, "step_type": "tool", "display_name": f"step {i}", "summary": "s" * 200,
              "status": "completed", "duration_ms": 10, "error_message": None, "raw_input": {"q": "x" * 8000},
              "raw_output": {"a": "y" * 8000}, "metadata": {"k": i}} for i in range(5000)]
    return {"request": {
        "title": "big", "status": "completed", "summary": "big run", "started_at": None, "ended_at": None,
        "wall_time_ms": None, "total_tokens": None, "total_tokens_in": None, "total_tokens_out": None,
        "total_cost": None, "source_schema": "native", "adapter_name": "native", "support_level": "native",
        "import_warnings": [], "raw_payload_text": None, "store_raw_payload": False, "payload_sha256": None,
        "provenance_status": None, "provenance_signer": None, "steps": steps}}


def number_or(value, fallback):
    return value if isinstance(value, (int, float)) and not isinstance(value, bool) else fallback


def analyze_args(detail):
    run, steps = detail["run"], detail["steps"]
    request_steps = [{"id": s.get("id"), "step_index": number_or(s.get("step_index"), i),
                      "step_type": s.get("step_type"), "display_name": s.get("display_name"),
                      "summary": s.get("summary"), "status": s.get("status"),
                      "duration_ms": number_or(s.get("duration_ms"), None), "error_message": s.get("error_message"),
                      "raw_input": s.get("raw_input"), "raw_output": s.get("raw_output"),
                      "metadata": s.get("metadata")}
                     for i, s in enumerate(steps)]
    metrics = {"total_duration_ms": sum(number_or(s.get("duration_ms"), 0) or 0 for s in steps),
               "total_tokens_in": number_or(run.get("total_tokens_in"), None),
               "total_tokens_out": number_or(run.get("total_tokens_out"), None), "estimated_cost": None}
    return {"request": {
        "run": {"id": run.get("id", "unknown-run"), "status": run.get("status"),
                "summary": run.get("diagnostic_summary"), "title": run.get("title"),
                "metrics": metrics, "steps": request_steps},
        "options": {"slow_threshold_ms": 1200, "include_secondary": True, "include_recommendations": True}}}


def main(argv):
    if len(argv) == 4 and argv[1] == "--analyze":
        with open(argv[2]) as f:
            detail = json.load(f)
        with open(argv[3], "w") as f:
            json.dump(analyze_args(detail), f, separators=(",", ":"))
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    trace = otlp_trace()
    with open(os.path.join(out, "otlp-5mib.json"), "w") as f:
        json.dump(trace, f, indent=1)
    with open(os.path.join(out, "import-otlp-5mib.args.json"), "w") as f:
        json.dump({"request": {"payload": trace}}, f)
    with open(os.path.join(out, "save-args.json"), "w") as f:
        f.write(json.dumps(large_run_args()) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
