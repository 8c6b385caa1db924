#!/usr/bin/env bash
# Runs quorvel-invoke as people and scripts do and checks what it prints and
# how it exits. Usage: quorvel_invoke_test.sh PATH/TO/quorvel-invoke
set -uo pipefail
invoke="$1"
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

# The reply is one line of compact JSON and nothing else.
"$invoke" import_trace "$payload" >"$work/out"
if [[ $(wc -l <"$work/out") -ne 1 ]] || grep -q '": ' "$work/out"; then
  echo "FAIL compact reply"
  failures=$((failures + 1))
fi

exit $((failures > 0))
