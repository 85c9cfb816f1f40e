#!/usr/bin/env bash
# korvanto-cli.exe under Wine: the command-line table of the Linux tests (tests/cli/),
# each line run against korvanto-sim on a pseudo-terminal as COM2, and checked for what
# reached the device (its decoded commands, no stray byte) and the exit status, with the
# summary lines on stdout where the Linux table has them.
#
# What Wine does not allow, and so is left to the Linux tests:
#   - a device path of the machine (/dev/pts/N, /dev/serial/by-id/...): a Windows
#     program names ports by their device path, \\.\COM2, which is the case here;
#   - the lock file and the refused second open (Wine gives no exclusive ports);
#   - the progress line on a terminal, the wait for Enter and Ctrl+C: korvanto-cli.exe
#     under Wine has no Windows console when started from a script, so its stderr and
#     stdin are pipes or files to it and a signal to the Wine process does not reach the
#     program as a console's Ctrl+C.
#
# Usage: wine_cli_test.sh KORVANTO_CLI_EXE KORVANTO_SIM. Runs inside the Wine harness.
set -u
exe="$1"
sim="$2"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanto-cli-wine.XXXXXX")"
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
failures=0
fail() {
  echo "wine_cli_test $case_name: $*" >&2
  failures=$((failures + 1))
}
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || { echo "wine_cli_test: not inside the Wine harness" >&2; exit 1; }
[ -x "$sim" ] || { echo "wine_cli_test: no korvanto-sim at $sim" >&2; exit 1; }

# The images, as the Linux table has them: blink.bin 67 bytes of 0x02, five.bin 5 bytes
# of no text and no file format (0x80 + 7 i), a one-line Intel HEX file, an empty file.
head -c 67 /dev/zero | tr '\0' '\2' >"$work/blink.bin"
printf '\200\207\216\225\234' >"$work/five.bin"
printf ':0300000002000BF0\r\n:00000001FF\r\n' >"$work/prog.hex"
: >"$work/empty.bin"

# name | status | simulator options | arguments | device's commands | stdout lines
# (lists separated by ";"; stdout is checked where the row gives it, "-" for none)
cases='
EraseWriteVerify | 0 | | --port COM2 --erase --write blink.bin --verify blink.bin | name=erase result=ok;name=write data=67 result=ok;name=verify data=67 result=ok | Löschen: 3 Bytes gesendet.;Schreiben: 70 Bytes gesendet (blink.bin).;Vergleichen: 70 Bytes gesendet (blink.bin). Das Ergebnis zeigt nur das Programmiergerät.
EveryJobInThePanelsOrderWhateverTheOptionOrder | 0 | | --lock --yes --verify blink.bin --write blink.bin --blank --erase --test | name=transfer-test data=255 result=ok;name=erase result=ok;name=verify data=2048 result=ok;name=write data=67 result=ok;name=verify data=67 result=ok;name=lock-bits result=ok | Übertragungstest: 258 Bytes gesendet.;Löschen: 3 Bytes gesendet.;Leer-Test: 2051 Bytes gesendet. Das Ergebnis zeigt nur das Programmiergerät.;Schreiben: 70 Bytes gesendet (blink.bin).;Vergleichen: 70 Bytes gesendet (blink.bin). Das Ergebnis zeigt nur das Programmiergerät.;Schreibschutz: 3 Bytes gesendet.
DevicePathOpensLikeCom2 | 0 | | --port \\.\COM2 --test | name=transfer-test data=255 result=ok | Übertragungstest: 258 Bytes gesendet.
ShortOptionsAndAnyCase | 0 | | -qpcom2 --blank | name=verify data=2048 result=ok | -
LongOptionsWithValues | 0 | | --port=COM2 --write=five.bin --verify=blink.bin | name=write data=5 result=ok;name=verify data=67 result=differs addr=0x0000 flash=0x80 sent=0x02 | Schreiben: 8 Bytes gesendet (five.bin).;Vergleichen: 70 Bytes gesendet (blink.bin). Das Ergebnis zeigt nur das Programmiergerät.
AFailedJobDoesNotStopTheNextAndGivesStatus1 | 1 | --exit-after 1 | --erase --write five.bin --verify five.bin --lock --yes | name=erase result=ok | Löschen: 3 Bytes gesendet.;Schreiben: fehlgeschlagen (Meldung oben).;Vergleichen: fehlgeschlagen (Meldung oben).;Schreibschutz: fehlgeschlagen (Meldung oben).
NoJobIsAUsageError | 2 | | --port COM2 | | -
PortBeyondCom4IsAUsageError | 2 | | --port COM5 --erase | | -
PortNoTestProvides | 3 | | --port COM3 --erase | | -
IntelHexRefused | 4 | | --erase --write prog.hex | | -
EmptyImageRefused | 4 | | --erase --write empty.bin | | -
LockNoticeWithoutATerminalStopsUnlessYes | 5 | | --erase --lock | name=erase result=ok | Löschen: 3 Bytes gesendet.;Schreibschutz: abgebrochen.
'

# run_case: one row, with a simulator of its own.
run_case() {
  local status="$1" simopts="$2" args="$3" commands="$4" out="$5"
  rm -f "$work/ready"
  # shellcheck disable=SC2086 # the options are words
  "$sim" --link "$work/com2" --ready-file "$work/ready" --stream-settle 5000 $simopts \
    >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
  [ -s "$work/ready" ] || { fail "korvanto-sim did not start"; return; }
  wine_port_link 2 "$work/com2" || { fail "cannot link COM2"; return; }

  local got=0
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$work" && exec timeout 120 wine "$exe" $args) </dev/null >"$work/out" 2>"$work/err" || got=$?
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
  wine_port_unlink 2

  [ "$got" = "$status" ] || fail "exit status $got, expected $status; stderr: $(iconv -f CP1252 -t UTF-8 "$work/err")"
  local seen
  seen="$(sed -n 's/^CMD .*\(name=.*\)$/\1/p' "$work/sim.out" | paste -sd ';')"
  [ "$seen" = "$commands" ] || fail "the device decoded '$seen', expected '$commands'"
  grep -q '^SUMMARY .* stray=0 ' "$work/sim.out" || fail "stray bytes: $(grep '^SUMMARY' "$work/sim.out")"
  if [ "$out" != - ] && [ -n "$out" ]; then
    # The program writes its texts in the ANSI code page (Windows-1252 here), lines end
    # in CR LF on Windows.
    seen="$(iconv -f CP1252 -t UTF-8 "$work/out" | tr -d '\r' | paste -sd ';')"
    [ "$seen" = "$out" ] || fail "stdout '$seen', expected '$out'"
  elif [ "$out" = - ] && [ -s "$work/out" ]; then
    fail "stdout not empty: $(cat "$work/out")"
  fi
}

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
n=0
while IFS='|' read -r case_name status simopts args commands out; do
  case_name="$(trim "$case_name")"
  [ -n "$case_name" ] || continue
  n=$((n + 1))
  run_case "$(trim "$status")" "$(trim "$simopts")" "$(trim "$args")" "$(trim "$commands")" \
    "$(trim "$out")"
done <<<"$cases"
[ "$n" -gt 0 ] || { echo "wine_cli_test: no rows read" >&2; exit 1; }
[ "$failures" = 0 ] || { echo "wine_cli_test: $failures failures" >&2; exit 1; }
echo "wine_cli_test: $n command lines as on Linux"
