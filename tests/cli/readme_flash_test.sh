#!/usr/bin/env bash
# The README's section "From a terminal or a script": its Makefile, as it stands, makes
# the sample's Intel HEX file from its assembly source and flashes it with korvanto-cli
# onto the simulated device, and the device's flash then holds the image that the build's
# srec_cat route made of the same source.
# Usage: readme_flash_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "readme_flash_test: $*"; exit 1; }

awk '/^## From a terminal or a script$/ { on = 1; next } on && /^## / { on = 0 } on' \
  "$root/README.md" >"$tmp/section"
awk '/^```make$/ { on = 1; next } /^```/ { on = 0; next } on' "$tmp/section" >"$tmp/Makefile"
[ -s "$tmp/Makefile" ] || fail "the section has no Makefile"
cp "$root/res/sample/blink.asm" "$tmp/"

"$build/korvanto-sim" --link "$tmp/com2" --expect "$build/sample/blink.bin" \
  --ready-file "$tmp/ready" >"$tmp/sim.out" &
sim_pid=$!
for _ in $(seq 100); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the simulated device did not start"

status=0
(cd "$tmp" && PATH="$build:$PATH" KORVANTO_COM2="$tmp/com2" make flash) >"$tmp/make.out" 2>&1 ||
  status=$?
cat "$tmp/make.out"
[ "$status" = 0 ] || fail "make flash failed with status $status"
grep -qx 'vergleichen: 67 Bytes aus blink.hex (Intel HEX, 0x0000–0x0042) gesendet. Das Ergebnis zeigt nur das Programmiergerät.' \
  "$tmp/make.out" || fail "no summary of the verify"

kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
cat "$tmp/sim.out"
grep -q '^CMD n=2 code=0x04 name=write data=67 result=ok$' "$tmp/sim.out" || fail "no write"
grep -q '^EXPECT flash matches' "$tmp/sim.out" || fail "the flash does not hold the image"
echo "readme_flash_test: make flash put the sample on the simulated device"
