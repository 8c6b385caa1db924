#!/usr/bin/env bash
# Several processes save large runs into one new database at the same moment.
# Every save waits for the one before it instead of failing for the lock, and
# each run is stored whole.
# Usage: concurrent_saves.sh PATH_TO_QUORVEL_INVOKE [PROCESSES STEPS FIELD_BYTES]
set -euo pipefail

invoke="$1"
processes="${2:-8}"
steps="${3:-600}"
field_bytes="${4:-4000}"
source "$(dirname "${BASH_SOURCE[0]}")/stored_runs.sh"
prepare_store "$steps" "$field_bytes"

# The data folder is empty: the processes also race to make the database
# file, its tables and the key.
pids=()
for ((i = 0; i < processes; ++i)); do
  "$invoke" save_imported_run @"$work/args.json" >/dev/null 2>"$work/err.$i" &
  pids+=("$!")
done
failures=0
for ((i = 0; i < processes; ++i)); do
  if ! wait "${pids[$i]}"; then
    failures=$((failures + 1))
    echo "save $i failed: $(head -c 300 "$work/err.$i")" >&2
  fi
done
((failures == 0)) || fail "$failures of $processes concurrent saves failed"
runs="$(expect_whole_runs)"
((runs == processes)) || fail "$runs runs stored, expected $processes"
leftovers="$(find "$work/data/quorvel-desktop" -name '.quorvel.db.*' -o -name '.storage.key.*')"
[[ -z "$leftovers" ]] || fail "temporary files left: $leftovers"
echo "$processes concurrent saves of $steps steps: 0 failures"
