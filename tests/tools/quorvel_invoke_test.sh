#!/usr/bin/env bash
# Runs quorvel-invoke as people and scripts do and checks what it prints and
# how it exits. Usage: quorvel_invoke_test.sh PATH/TO/quorvel-invoke [MEMORY_KIB]
# MEMORY_KIB (default 4000000, or "unlimited") bounds the address space of
# the cases that must not read without end.
set -uo pipefail
invoke="$1"
memory_kib="${2:-4000000}"
unset QUORVEL_IMPORT_HMAC_KEY
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS STREAM TEXT -- COMMAND...: runs COMMAND and checks that it
# exits with STATUS and that STREAM (out or err) contains TEXT.
expect() {
  local name="$1" status="$2" stream="$3" text="$4"
  shift 5
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [[ $got -ne $status ]] || ! grep -qF -- "$text" "$work/$stream"; then
    echo "FAIL $name: exit $got (want $status), $stream lacks: $text"
    echo "  stdout: $(head -c 400 "$work/out")"
    echo "  stderr: $(head -c 400 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

payload='{"request":{"payload":{"b":1,"a":[true,null]}}}'
signed='{"request":{"payload":{"b":1,"a":[true,null]},"provenance":{"signature":"KslHQEQHA1Sa68LLHHoXZAbCdfVW65f8RNARkBmF59I="}}}'
bad_signature='{"request":{"payload":{"b":1,"a":[true,null]},"provenance":{"signature":"!!!!"}}}'

expect "hash" 0 out '"payload_sha256":"51705a2c9eb3e7e410a58f696a770c3ac3885a0cf43eb7fc88f5e47c11d4d30d"' -- \
  "$invoke" import_trace "$payload"
expect "unverified" 0 out '"provenance_status":"unverified"' -- "$invoke" import_trace "$payload"
expect "unverified without a key" 0 out '"provenance_status":"unverified"' -- "$invoke" import_trace "$signed"
expect "verified" 0 out '"provenance_status":"verified"' -- \
  env QUORVEL_IMPORT_HMAC_KEY=k "$invoke" import_trace "$signed"
expect "invalid" 0 out '"provenance_status":"invalid"' -- \
  env QUORVEL_IMPORT_HMAC_KEY=other "$invoke" import_trace "$signed"
expect "bad signature" 1 err 'Invalid provenance signature encoding: Invalid symbol 33, offset 0.' -- \
  env QUORVEL_IMPORT_HMAC_KEY=k "$invoke" import_trace "$bad_signature"
expect "null payload" 1 err 'Adapter generic_json could not normalize the payload' -- \
  "$invoke" import_trace '{"request":{"payload":null}}'
expect "missing request" 1 err \
  'invalid args `request` for command `import_trace`: command import_trace missing required key request' -- \
  "$invoke" import_trace '{}'
expect "unknown command" 1 err 'Command no_such_command not found' -- "$invoke" no_such_command
expect "schemas without ARGS" 0 out '[{"name":"Native","schema":"native",' -- "$invoke" list_supported_schemas

printf '%s' "$payload" >"$work/args.json"
expect "ARGS from a file" 0 out '"payload_sha256":"51705a2c' -- "$invoke" import_trace "@$work/args.json"
expect "ARGS from stdin" 0 out '"payload_sha256":"51705a2c' -- \
  bash -c '"$1" import_trace - <"$2"' _ "$invoke" "$work/args.json"
expect "unparsable ARGS" 2 err 'invalid ARGS' -- "$invoke" import_trace '{"request":'
expect "missing file" 2 err 'invalid ARGS' -- "$invoke" import_trace "@$work/none.json"
expect "no command" 2 err 'usage: quorvel-invoke COMMAND [ARGS]' -- "$invoke"

# What is not a regular file is refused at once as ARGS, naming the file; the
# tool never waits on a FIFO nor reads a device without end (the limits turn
# a wait or an endless read into a failure).
bounded() { bash -c 'ulimit -v "$1"; shift; exec timeout 20 "$@"' _ "$memory_kib" "$@"; }
mkfifo "$work/fifo"
expect "ARGS from a FIFO" 2 err "cannot read $work/fifo: not a regular file" -- \
  bounded "$invoke" import_trace "@$work/fifo"
expect "ARGS from /dev/zero" 2 err "cannot read /dev/zero: not a regular file" -- \
  bounded "$invoke" import_trace @/dev/zero

# The same for the files of the data folder: the storage key and the device
# identifier.
make_request="$(dirname "${BASH_SOURCE[0]}")/../store/make_save_request.py"
python3 "$make_request" 1 10 >"$work/save.json"
mkdir -p "$work/fifo-home/quorvel-desktop" "$work/zero-home/Quorvel"
mkfifo "$work/fifo-home/quorvel-desktop/storage.key"
ln -s /dev/zero "$work/zero-home/Quorvel/device-id.txt"
expect "storage key as a FIFO" 1 err \
  "Failed to read encryption key: $work/fifo-home/quorvel-desktop/storage.key: not a regular file" -- \
  bounded env XDG_DATA_HOME="$work/fifo-home" "$invoke" save_imported_run "@$work/save.json"
expect "device id from /dev/zero" 1 err \
  "Failed to read saved device id: $work/zero-home/Quorvel/device-id.txt: not a regular file" -- \
  bounded env XDG_DATA_HOME="$work/zero-home" "$invoke" get_device_id

# A command name the tool does not know is quoted as one short line.
one_line_error() {
  local name="$1" max_bytes="$2" start="$3"
  local lines bytes
  lines="$(wc -l <"$work/err")"
  bytes="$(wc -c <"$work/err")"
  if [[ $lines -ne 1 || $bytes -gt $max_bytes ]] || ! grep -qF -- "$start" "$work/err"; then
    echo "FAIL $name: $lines lines, $bytes bytes: $(head -c 400 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
"$invoke" "$(head -c 100000 /dev/zero | tr '\0' x)" >"$work/out" 2>"$work/err"
one_line_error "long unknown command" 400 "Command xxxxxxxxxx"
"$invoke" "$(printf 'no\nsuch_command')" >"$work/out" 2>"$work/err"
one_line_error "unknown command with a line feed" 100 "Command no such_command not found"

# A run of 5,000 steps with 8 KiB fields (about 82 MB of ARGS) is saved from
# a file and from standard input alike.
python3 "$make_request" 5000 8192 >"$work/large.json"
mkdir -p "$work/large-home"
expect "large run from a file" 0 out '"title":"steps 5000"' -- \
  env XDG_DATA_HOME="$work/large-home" "$invoke" save_imported_run "@$work/large.json"
expect "large run from stdin" 0 out '"title":"steps 5000"' -- \
  env XDG_DATA_HOME="$work/large-home" bash -c '"$1" save_imported_run - <"$2"' _ "$invoke" "$work/large.json"

# The reply is one line of compact JSON and nothing else.
"$invoke" import_trace "$payload" >"$work/out"
if [[ $(wc -l <"$work/out") -ne 1 ]] || grep -q '": ' "$work/out"; then
  echo "FAIL compact reply"
  failures=$((failures + 1))
fi

exit $((failures > 0))
