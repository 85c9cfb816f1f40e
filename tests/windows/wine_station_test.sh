#!/usr/bin/env bash
# korvanto-cli.exe as a programming station under Wine, with korvanto-sim behind COM2:
# one chip gets its serial number (1000, u32le at 0x7FC) from a new station in the
# user's data folder (%LOCALAPPDATA%\Korvanto\station.sqlite, SQLite compiled into the
# program), the simulated flash holds the number, and --records jsonl prints the chip's
# record; a second chip then takes 1001. A PostgreSQL server as the station is refused:
# the Windows build has no libpq.
# Usage: wine_station_test.sh KORVANTO_CLI_EXE KORVANTO_SIM. Runs inside the Wine harness.
set -u
exe="$1"
sim="$2"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanto-station-wine.XXXXXX")"
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  wine_port_unlink 2
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "wine_station_test: $*" >&2; exit 1; }
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || fail "not inside the Wine harness"

head -c 67 /dev/zero | tr '\0' '\2' >"$work/blink.bin"

# chip N: one chip on a fresh simulated device; its flash in flashN.bin.
chip() {
  rm -f "$work/ready"
  "$sim" --link "$work/com2" --ready-file "$work/ready" --flash-out "$work/flash$1.bin" \
    </dev/null >"$work/sim$1.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
  [ -s "$work/ready" ] || fail "korvanto-sim did not start"
  wine_port_link 2 "$work/com2" || fail "cannot link COM2"
  shift
  local status=0
  (cd "$work" && exec wine "$exe" -p COM2 --erase --write blink.bin --verify blink.bin \
    --serial 0x7FC:u32le "$@") </dev/null >"$work/out" 2>"$work/err" || status=$?
  kill "$sim_pid"
  wait "$sim_pid"
  sim_pid=
  wine_port_unlink 2
  [ "$status" = 0 ] || fail "korvanto-cli.exe ended with $status: $(cat "$work/err")"
}

# The number in a flash at 0x7FC, little-endian.
number_in() { od -An -tu4 -j 2044 -N 4 "$1" | tr -d ' '; }

chip 1 --serial-start 1000
[ "$(number_in "$work/flash1.bin")" = 1000 ] || fail "the flash holds $(number_in "$work/flash1.bin"), not 1000"
grep -q 'mit der Seriennummer 1000\.' "$work/out" || fail "no summary naming 1000: $(cat "$work/out")"
chip 2
[ "$(number_in "$work/flash2.bin")" = 1001 ] || fail "the second chip holds $(number_in "$work/flash2.bin"), not 1001"

(cd "$work" && exec wine "$exe" --records jsonl) </dev/null >"$work/records" 2>"$work/err" ||
  fail "--records jsonl failed: $(cat "$work/err")"
python3 - "$work/records" "$work/flash1.bin" <<'PY' || exit 1
import hashlib, json, sys
records = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
sha = hashlib.sha256(open(sys.argv[2], "rb").read()).hexdigest()
first = records[0]
problems = []
if len(records) != 2:
    problems.append(f"{len(records)} records, not 2")
if (first["serial"], first["status"], first["port"], first["image"]) != (1000, "sent", "COM2", "blink.bin"):
    problems.append(f"the first record: {first}")
if first["image_sha256"] != sha:
    problems.append("the first record's hash is not the flash's")
if [j["job"] + ":" + j["outcome"] for j in first["jobs"]] != ["erase:sent", "write:sent", "verify:sent"]:
    problems.append(f"the first record's jobs: {first['jobs']}")
if problems:
    sys.exit("wine_station_test: " + "; ".join(problems))
PY
# A PostgreSQL server as the station: this build has no libpq, so the server is refused
# before anything opens.
status=0
(cd "$work" && exec wine "$exe" -p COM2 --erase --write blink.bin --serial 0x7FC:u32le \
  --station "postgresql://station@db.werk/werk") </dev/null >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 6 ] || fail "a server as the station ended with $status, not 6: $(cat "$work/err")"
grep -q 'kann keinen PostgreSQL-Server nutzen' "$work/err" ||
  fail "no word that this build has no server: $(cat "$work/err")"

echo "wine_station_test: two numbered chips and their records under Wine; a server refused"
