#!/usr/bin/env bash
# A trace's whole road through the command line, in an empty data folder:
# import_trace, save_imported_run, get_run_detail, list_runs, delete_run; then
# a look at the database file itself with sqlite3.
# Usage: end_to_end.sh PATH_TO_QUORVEL_INVOKE
set -euo pipefail

invoke="$1"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export XDG_DATA_HOME="$home"
db="$home/quorvel-desktop/quorvel.db"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

trace='{"run":{"id":"run-1","title":"Checkout agent","status":"failed","wall_time_ms":300,
  "total_tokens_in":10,"total_tokens_out":5,"total_cost":0.25},
 "steps":[
  {"step_type":"retrieve","display_name":"Search","status":"ok","duration_ms":120,
   "raw_input":{"query":"very-private-query"}},
  {"step_type":"tool","status":"error","error_message":"timed out","raw_output":{"b":2,"a":1},
   "metadata":{"model":"m"}}]}'

imported="$("$invoke" import_trace "{\"request\":{\"payload\":$trace,\"source_name\":\"paste\",\"persist\":false}}")"

# The save request as the page builds it from the import reply, here asking
# for the raw trace text to be kept as well.
request="$(jq -c --arg raw "$trace" '{
  title: (.run.title // "Imported Logs Run"), status: (.run.status // "completed"), summary: .run.summary,
  started_at: null, ended_at: null, wall_time_ms: .run.metrics.total_duration_ms,
  total_tokens: ((.run.metrics.total_tokens_in // 0) + (.run.metrics.total_tokens_out // 0)),
  total_tokens_in: .run.metrics.total_tokens_in, total_tokens_out: .run.metrics.total_tokens_out,
  total_cost: .run.metrics.estimated_cost, source_schema: .detected_schema, adapter_name, support_level,
  import_warnings: (.import_warnings // []), raw_payload_text: $raw, payload_sha256, provenance_status,
  provenance_signer, store_raw_payload: true, steps: .run.steps}' <<<"$imported")"

saved="$("$invoke" save_imported_run "{\"request\":$request}")"
id="$(jq -r .run.id <<<"$saved")"
[[ "$id" =~ ^[1-9][0-9]*$ ]] || fail "no run id in $saved"
jq -e '.run.source_schema == "native" and .run.wall_time_ms == 300 and .run.total_tokens == 15' \
  <<<"$saved" >/dev/null || fail "run not saved as imported: $saved"
jq -e '.steps | length == 2' <<<"$saved" >/dev/null || fail "steps not saved: $saved"
jq -e '.steps[1].raw_output == {"a":1,"b":2}' <<<"$saved" >/dev/null || fail "raw output: $saved"
jq -e --arg raw "$trace" '.run.raw_payload_text == $raw' <<<"$saved" >/dev/null || fail "raw payload: $saved"

detail="$("$invoke" get_run_detail "{\"runId\":$id}")"
[[ "$detail" == "$saved" ]] || fail "get_run_detail differs from the save's reply"

listed="$("$invoke" list_runs)"
jq -e --argjson id "$id" 'length == 1 and .[0].id == $id' <<<"$listed" >/dev/null || fail "list: $listed"

# On disk: private file and folder, the sensitive columns encrypted, six indexes.
[[ "$(stat -c %a "$db")" == 600 ]] || fail "database mode $(stat -c %a "$db")"
[[ "$(stat -c %a "$home/quorvel-desktop")" == 700 ]] || fail "folder mode"
sql() { sqlite3 -readonly "$db" "$1"; }
[[ "$(sql "SELECT count(*) FROM runs WHERE raw_payload_text LIKE 'enc:v1:%'")" == 1 ]] || fail "raw payload not encrypted"
[[ "$(sql "SELECT count(*) FROM steps WHERE raw_input LIKE 'enc:v1:%'")" == 1 ]] || fail "raw input not encrypted"
[[ "$(sql "SELECT count(*) FROM steps WHERE raw_output LIKE 'enc:v1:%' AND metadata LIKE 'enc:v1:%'")" == 1 ]] ||
  fail "raw output or metadata not encrypted"
! grep -q very-private-query "$db" || fail "a raw value is readable in the file"
indexes="$(sql "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'index'
  AND name LIKE 'idx_%' ORDER BY name)")"
[[ "$indexes" == "idx_feedback_compare_run_id idx_feedback_created_at idx_feedback_local_run_id idx_runs_updated_at idx_steps_run_id idx_steps_run_step_index" ]] ||
  fail "indexes: $indexes"

[[ "$("$invoke" delete_run "{\"runId\":$id}")" == true ]] || fail "first delete"
[[ "$("$invoke" delete_run "{\"runId\":$id}")" == false ]] || fail "second delete"
[[ "$(sql "SELECT count(*) FROM steps")" == 0 ]] || fail "steps left after delete"
[[ "$("$invoke" list_runs)" == "[]" ]] || fail "list after delete"
if message="$("$invoke" get_run_detail "{\"runId\":$id}" 2>&1)"; then fail "deleted run still loads"; fi
[[ "$message" == "Run $id not found" ]] || fail "message: $message"
echo "end to end: ok"
