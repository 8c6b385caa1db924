# A data folder for the store's process tests and the checks on its runs.
# Source it with `invoke` (the quorvel-invoke program) set, then call
# prepare_store; the runs are saved from make_save_request.py, whose title
# "steps N" says how many steps the whole run has.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Sets `work` (a folder removed on exit), XDG_DATA_HOME below it and `db`, and
# writes the save_imported_run argument of a run of STEPS steps with raw
# fields of FIELD_BYTES characters to $work/args.json.
prepare_store() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  export XDG_DATA_HOME="$work/data"
  db="$work/data/quorvel-desktop/quorvel.db"
  python3 "$(dirname "${BASH_SOURCE[0]}")/make_save_request.py" "$1" "$2" >"$work/args.json"
}

# The database passes SQLite's own check, and every run that list_runs shows
# reads back whole through get_run_detail. Prints the number of runs.
expect_whole_runs() {
  local check ids id detail
  check="$(sqlite3 "$db" 'PRAGMA integrity_check')" || fail "integrity_check could not run"
  [[ "$check" == ok ]] || fail "integrity_check: $check"
  ids="$("$invoke" list_runs | jq -r '.[].id')" || fail "list_runs failed"
  for id in $ids; do
    detail="$("$invoke" get_run_detail "{\"runId\":$id}")" || fail "get_run_detail $id failed"
    jq -e '(.run.title | ltrimstr("steps ") | tonumber) == (.steps | length)
           and ([.steps[].step_index] == [range(.steps | length)])' <<<"$detail" >/dev/null ||
      fail "run $id is not whole: $(jq -c '{title: .run.title, steps: (.steps | length)}' <<<"$detail")"
  done
  wc -w <<<"$ids" | tr -d ' '
}
