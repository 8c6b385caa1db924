#!/usr/bin/env python3
"""Prints the save_imported_run argument of a run with STEPS steps whose raw
input and output hold FIELD_BYTES characters each. The run's title is
"steps STEPS", so a check can tell a whole stored run from a partial one.

usage: make_save_request.py STEPS FIELD_BYTES > args.json"""
import json
import sys

step_count, field_bytes = int(sys.argv[1]), int(sys.argv[2])
steps = [{"id": i, "step_index": i, "step_type": "tool", "display_name": f"step {i}", "summary": "s" * 100,
          "status": "completed", "duration_ms": 10, "error_message": None,
          "raw_input": {"q": "x" * field_bytes}, "raw_output": {"a": "y" * field_bytes}, "metadata": {"k": i}}
         for i in range(step_count)]
print(json.dumps({"request": {
    "title": f"steps {step_count}", "status": "completed", "summary": "generated run", "started_at": None,
    "ended_at": None, "wall_time_ms": None, "total_tokens": None, "total_tokens_in": None,
    "total_tokens_out": None, "total_cost": None, "source_schema": "native", "adapter_name": "native",
    "support_level": "native", "import_warnings": [], "raw_payload_text": None, "store_raw_payload": False,
    "payload_sha256": None, "provenance_status": None, "provenance_signer": None, "steps": steps}}))
