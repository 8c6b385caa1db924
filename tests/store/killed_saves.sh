#!/usr/bin/env bash
# Large saves killed with SIGKILL at random moments. Afterwards the database
# passes SQLite's integrity check and every run it lists is whole: a save is
# stored entirely or not at all, however it ends.
# Usage: killed_saves.sh PATH_TO_QUORVEL_INVOKE [KILLS STEPS FIELD_BYTES]
set -euo pipefail

invoke="$1"
kills="${2:-12}"
steps="${3:-2000}"
field_bytes="${4:-6000}"
source "$(dirname "${BASH_SOURCE[0]}")/stored_runs.sh"
prepare_store "$steps" "$field_bytes"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

sleep_ms() { sleep "$(($1 / 1000)).$(printf '%03d' $(($1 % 1000)))"; }

# Polls every 10 ms, for up to 100 s, until the rollback journal is there (or,
# with !, gone). A save writes it once its changes outgrow the page cache and
# removes it when it commits. Given a save's process id, it stops waiting when
# that save has ended: a quick save can write and remove its journal between
# two looks.
wait_for_journal() {
  local poll gone=0 pid=""
  if [[ "${1:-}" == "!" ]]; then gone=1; shift; fi
  pid="${1:-}"
  for ((poll = 0; poll < 10000; ++poll)); do
    if ((gone)); then [[ -e "$db-journal" ]] || return 0; else [[ -e "$db-journal" ]] && return 0; fi
    if [[ -n "$pid" ]] && ! running "$pid"; then return 1; fi
    sleep 0.01
  done
  return 1
}

# Whether process `pid` is still running (an ended one not yet waited for is
# a zombie, state Z).
running() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [[ "${stat:0:1}" != Z ]]
}

# One save left to finish shows how long a save and its transaction take here.
start="$(now_ms)"
"$invoke" save_imported_run @"$work/args.json" >/dev/null &
pid=$!
wait_for_journal || fail "the first save wrote no journal"
begun="$(now_ms)"
wait_for_journal ! || fail "the first save never committed"
transaction=$(($(now_ms) - begun))
wait "$pid" || fail "the first save failed"
span=$(($(now_ms) - start))

# Odd kills fall anywhere from a save's start to its end, even ones inside its
# transaction.
mid_save=0
for ((k = 0; k < kills; ++k)); do
  "$invoke" save_imported_run @"$work/args.json" >/dev/null 2>&1 &
  pid=$!
  if ((k % 2 == 0)); then
    wait_for_journal "$pid" || true
    # The journal is seen some polls after it appeared: aim at the first half
    # of what is left of the transaction.
    sleep_ms $((RANDOM % (transaction / 2 + 1)))
  else
    sleep_ms $((RANDOM % (span + 1)))
  fi
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # A journal left behind means the kill came inside the transaction.
  if [[ -s "$db-journal" ]]; then mid_save=$((mid_save + 1)); fi
done
((mid_save > 0)) || fail "no kill came inside a save's transaction"

runs="$(expect_whole_runs)"
((runs >= 1)) || fail "the first save's run is missing"
"$invoke" save_imported_run @"$work/args.json" >/dev/null || fail "saving after the kills failed"
runs_after="$(expect_whole_runs)"
((runs_after == runs + 1)) || fail "$runs_after runs after one more save, expected $((runs + 1))"
leftovers="$(find "$work/data/quorvel-desktop" -name '.quorvel.db.*' -o -name '.storage.key.*')"
[[ -z "$leftovers" ]] || fail "temporary files left: $leftovers"
echo "$kills kills ($mid_save inside a save's transaction), $runs whole runs; a save takes ${span} ms, its transaction ${transaction} ms"
