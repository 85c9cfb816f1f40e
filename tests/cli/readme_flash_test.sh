#!/usr/bin/env bash
# The README's section "From a terminal or a script": its Makefile, as it stands, makes
# the sample's Intel HEX file from its assembly source and flashes it with korvanto-cli
# onto the simulated device, and the device's flash then holds the image that the build's
# srec_cat route made of the same source. The section "Several programmers at once": its
# Makefile flashes the same image onto two simulated devices in one run.
# Usage: readme_flash_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
sim_pid=""
sim_pids=()
cleanup() {
  local pid
  for pid in $sim_pid "${sim_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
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
grep -qx 'Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.hex (Intel HEX, 0x0000–0x0042). Das Ergebnis zeigt nur das Programmiergerät.' \
  "$tmp/make.out" || fail "no summary of the verify"

kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
cat "$tmp/sim.out"
grep -q '^CMD n=2 code=0x04 name=write data=67 result=ok$' "$tmp/sim.out" || fail "no write"
grep -q '^EXPECT flash matches' "$tmp/sim.out" || fail "the flash does not hold the image"
echo "readme_flash_test: make flash put the sample on the simulated device"

# The section's Makefile over two ports, named COM3 and COM4.
mkdir "$tmp/all"
awk '/^## Several programmers at once$/ { on = 1; next } on && /^## / { on = 0 } on' \
  "$root/README.md" >"$tmp/all/section"
awk '/^```make$/ { on = 1; next } /^```/ { on = 0; next } on' "$tmp/all/section" >"$tmp/all/Makefile"
[ -s "$tmp/all/Makefile" ] || fail "the section on several programmers has no Makefile"
cp "$root/res/sample/blink.asm" "$tmp/all/"
for n in 3 4; do
  "$build/korvanto-sim" --link "$tmp/all/com$n" --expect "$build/sample/blink.bin" \
    --ready-file "$tmp/all/ready$n" >"$tmp/all/sim$n.out" &
  sim_pids+=($!)
  for _ in $(seq 100); do [ -e "$tmp/all/ready$n" ] && break; sleep 0.1; done
  [ -e "$tmp/all/ready$n" ] || fail "the simulated device behind COM$n did not start"
done
status=0
(cd "$tmp/all" && PATH="$build:$PATH" KORVANTO_COM3="$tmp/all/com3" KORVANTO_COM4="$tmp/all/com4" \
  make flash-all PORTS="COM3 COM4") >"$tmp/all/make.out" 2>&1 || status=$?
cat "$tmp/all/make.out"
[ "$status" = 0 ] || fail "make flash-all failed with status $status"
for n in 3 4; do
  grep -qx "COM$n  *gesendet  *gesendet  *gesendet  *143  *[0-9]*:[0-9][0-9]  *0 ok" "$tmp/all/make.out" ||
    fail "the table has no row for COM$n"
done
for pid in "${sim_pids[@]}"; do
  kill "$pid"
  wait "$pid" || true
done
sim_pids=()
for n in 3 4; do
  grep -q '^EXPECT flash matches' "$tmp/all/sim$n.out" || fail "the flash behind COM$n does not hold the image"
done
echo "readme_flash_test: make flash-all put the sample on both simulated devices"
