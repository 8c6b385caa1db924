#!/usr/bin/env bash
# Runs quorvel-sign as a release publisher does and checks what it prints,
# writes and how it exits. Usage: quorvel_sign_test.sh PATH/TO/quorvel-sign
set -uo pipefail
sign="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  local name="$1"
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}

# expect NAME STATUS TEXT -- COMMAND...: COMMAND exits with STATUS and its
# standard error contains TEXT.
expect() {
  local name="$1" status="$2" text="$3"
  shift 4
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [[ $got -ne $status ]] || ! grep -qF -- "$text" "$work/err"; then
    echo "FAIL $name: exit $got (want $status), stderr: $(head -c 400 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

pub="$("$sign" keygen "$work/release.key")"
check "keygen prints a 152-character public key" test "${#pub}" -eq 152
check "the secret key is the owner's only" test "$(stat -c %a "$work/release.key")" = 600
check "the secret key is not printed" bash -c "! grep -qF -- \"\$(cat '$work/release.key')\" <<<'$pub'"
check "public-key gives the same key" test "$("$sign" public-key "$work/release.key")" = "$pub"
expect "keygen keeps an existing key" 1 "File exists" -- "$sign" keygen "$work/release.key"

printf '#!/bin/sh\necho installed\n' >"$work/package.run"
"$sign" sign "$work/release.key" "$work/package.run" --version 0.3.0 --platform linux \
  --url https://downloads.test/quorvel-0.3.0.run --notes "Faster imports" --published-at 2026-05-01T12:00:00Z \
  >"$work/manifest.json" 2>"$work/err"
check "sign succeeds" test $? -eq 0
check "the manifest names the version" grep -qF '"version": "0.3.0"' "$work/manifest.json"
check "the manifest names the date" grep -qF '"publishedAt": "2026-05-01T12:00:00Z"' "$work/manifest.json"
check "the manifest has the linux package" grep -qF '"url": "https://downloads.test/quorvel-0.3.0.run"' "$work/manifest.json"
signature="$(sed -n 's/.*"signature": "\(.*\)".*/\1/p' "$work/manifest.json")"
statement="$(base64 -d <<<"$signature")"
check "the signature states version, platform, size and digest" grep -qF \
  "$(printf 'version: 0.3.0\nplatform: linux\nsize: %s\nsha256: %s' "$(stat -c %s "$work/package.run")" \
    "$(sha256sum "$work/package.run" | cut -d' ' -f1)")" <<<"$statement"

expect "an http URL is refused" 1 "the package URL must use https" -- \
  "$sign" sign "$work/release.key" "$work/package.run" --version 0.3.0 --platform linux --url http://downloads.test/p
expect "an unknown platform is refused" 1 "the signed platform \`Linux\` is not windows, macos or linux" -- \
  "$sign" sign "$work/release.key" "$work/package.run" --version 0.3.0 --platform Linux --url https://d.test/p
expect "a bad version is refused" 1 "the signed version \`latest\` is not a valid release version" -- \
  "$sign" sign "$work/release.key" "$work/package.run" --version latest --platform linux --url https://d.test/p
expect "a missing package is reported" 1 "No such file or directory" -- \
  "$sign" sign "$work/release.key" "$work/absent" --version 0.3.0 --platform linux --url https://d.test/p
expect "a public key is not a secret key" 1 "the secret key is not marked as a secret key" -- \
  bash -c "printf '%s\n' '$pub' >'$work/pub.key' && '$sign' public-key '$work/pub.key'"
expect "a missing option is a usage error" 2 "usage:" -- \
  "$sign" sign "$work/release.key" "$work/package.run" --version 0.3.0 --platform linux
expect "an unknown command is a usage error" 2 "usage:" -- "$sign" verify x

if [[ $failures -gt 0 ]]; then
  echo "$failures failed"
  exit 1
fi
