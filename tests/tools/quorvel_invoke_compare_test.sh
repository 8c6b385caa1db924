#!/usr/bin/env bash
# analyze_compare from the command line: a 3-step run against a 5-step run
# with the same first three steps ends the primary run early at step 3.
# Usage: quorvel_invoke_compare_test.sh PATH/TO/quorvel-invoke
set -uo pipefail
invoke="$1"

steps3='{"step_type":"plan","status":"completed","duration_ms":100},{"step_type":"search","status":"completed","duration_ms":200},{"step_type":"final_output","status":"completed","duration_ms":300}'
steps5="$steps3"',{"step_type":"tool_call","status":"completed","duration_ms":10},{"step_type":"final_output","status":"completed","duration_ms":10}'
args='{"request":{"run_a":{"id":"a","status":"completed","steps":['"$steps3"']},"run_b":{"id":"b","status":"completed","steps":['"$steps5"']}}}'

out="$("$invoke" analyze_compare "$args")"
status=$?
want='{"primary_difference":{"label":"Primary run ended earlier","divergence_step":3,"explanation":"Run A has no matching step at index 3 while Run B continues."},"diagnosis":{'
if [[ $status -ne 0 || "$out" != "$want"* ]]; then
  echo "FAIL analyze_compare: exit $status"
  echo "  stdout: ${out:0:400}"
  exit 1
fi
echo "ok   analyze_compare"

err="$("$invoke" analyze_compare '{"request":{"run_a":{"id":1,"steps":[]}}}' 2>&1 >/dev/null)"
status=$?
if [[ $status -ne 1 || "$err" != *'invalid args `request` for command `analyze_compare`: missing field `run_b`'* ]]; then
  echo "FAIL missing run_b: exit $status, stderr: $err"
  exit 1
fi
echo "ok   missing run_b"
