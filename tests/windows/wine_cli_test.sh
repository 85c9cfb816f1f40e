#!/usr/bin/env bash
# korvanto-cli.exe under Wine, as tests/cli/ has korvanto-cli on Linux, with korvanto-sim
# on a pseudo-terminal as COM2:
#   - the table of command lines: what reached the device (its decoded commands, no
#     stray byte), the exit status, and stdout and stderr where the row gives them;
#   - Intel HEX and S-record files: written (the flash as srec_cat's image has it),
#     a broken one refused with its line, and no image file left in the temporary
#     folder, a leftover of an ended run removed;
#   - on a terminal (a pty of its own, through script(1), which Wine takes as the
#     program's console): the moving progress line, the lock-bits notice waiting for
#     Enter (or stopped by Ctrl+C), and Ctrl+C during a write, of raw bytes and of a
#     HEX file's image (which leaves no file).
#
# What Wine does not allow, and so is left to the Linux tests:
#   - a device path of the machine (/dev/pts/N, /dev/serial/by-id/...): a Windows
#     program names a port by its device path, \\.\COM2, which is a row here;
#   - the lock file, and a second open refused while a run holds the port: Wine gives
#     no exclusive ports;
#   - Ctrl+C, and the end of the input, as the answer to the notice: Wine's console read
#     does not end on Ctrl+C (the program went on waiting until it was killed), and a
#     Windows console has no Ctrl+D;
#   - SIGTERM from another process: Windows has no such request for a console program.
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
term_pid=
cleanup() {
  [ -n "$term_pid" ] && kill "$term_pid" 2>/dev/null
  if [ -n "$sim_pid" ]; then
    kill -CONT "$sim_pid" 2>/dev/null
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  wine_port_unlink 2
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
case_name=
case_failures=
fail() {
  case_failures+="wine_cli_test $case_name: $*"$'\n'
}
# end_case: the case's failures count. A table row is run again (up to three times) when
# it failed and the simulator saw a hiccup (a GAP line: the busy machine held a process
# back mid-stream); then a pause between two streams may have gone unseen as well.
end_case() {
  [ -n "$case_failures" ] || return 0
  if [ "${1:-}" = retry ] && grep -q '^GAP ' "$work/sim.out"; then
    echo "wine_cli_test $case_name: the machine held the line back ($(grep -m 1 '^GAP ' "$work/sim.out")); once more" >&2
    case_failures=
    return 1
  fi
  printf '%s' "$case_failures" >&2
  failures=$((failures + 1))
  case_failures=
}
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || { echo "wine_cli_test: not inside the Wine harness" >&2; exit 1; }
[ -x "$sim" ] || { echo "wine_cli_test: no korvanto-sim at $sim" >&2; exit 1; }

# The images, as the Linux tests have them: blink.bin 67 bytes of 0x02, five.bin and
# big.bin (64 KB, the most --force sends) bytes of no text and no file format (0x80 +
# 7 i), an empty file; Intel HEX and S-record files with CR LF, as Windows tools write
# them: a one-line program, the same with a bad checksum, one with gaps and records out
# of order, and big.hex, 64 KB of records.
head -c 67 /dev/zero | tr '\0' '\2' >"$work/blink.bin"
raw_image() { perl -e 'print map { chr((0x80 + $_ * 7) & 0xFF) } 0 .. $ARGV[0] - 1' "$1"; }
raw_image 5 >"$work/five.bin"
raw_image 65536 >"$work/big.bin"
: >"$work/empty.bin"
printf ':0300000002000BF0\r\n:00000001FF\r\n' >"$work/prog.hex"
printf ':0300000002000BF1\r\n:00000001FF\r\n' >"$work/bad.hex"
printf 'S1060000020030C7\r\nS9030000FC\r\n' >"$work/prog.s19"
printf ':03000000020030CB\r\n:03010000B290803A\r\n:040030007581202294\r\n:01000B0032C2\r\n:00000001FF\r\n' \
  >"$work/gaps.hex"
perl -e 'for (my $a = 0; $a < 0x10000; $a += 16) {
    my @b = (16, $a >> 8, $a & 0xFF, 0, (($a >> 8) & 0x7F) x 16);
    my $sum = 0; $sum += $_ for @b;
    printf ":%s%02X\r\n", join("", map { sprintf "%02X", $_ } @b), (0x100 - $sum % 0x100) % 0x100;
  }
  print ":00000001FF\r\n";' >"$work/big.hex"

# start_sim [OPTION...]: the simulated device behind COM2.
start_sim() {
  rm -f "$work/ready"
  "$sim" --link "$work/com2" --ready-file "$work/ready" --stream-settle 5000 "$@" </dev/null \
    >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
  [ -s "$work/ready" ] || { fail "korvanto-sim did not start"; return 1; }
  wine_port_link 2 "$work/com2" || { fail "cannot link COM2"; return 1; }
}

# stop_sim EXPECTED: ends the simulator; its decoded commands (";"-separated) must be
# EXPECTED, and no stray byte came.
stop_sim() {
  kill -CONT "$sim_pid" 2>/dev/null
  kill -TERM "$sim_pid" 2>/dev/null
  wait "$sim_pid" 2>/dev/null
  sim_pid=
  wine_port_unlink 2
  commands="$(sed -n 's/^CMD .*\(name=.*\)$/\1/p' "$work/sim.out" | paste -sd ';')"
  [ "$1" = '*' ] || [ "$commands" = "$1" ] || fail "the device decoded '$commands', expected '$1'"
  grep -q '^SUMMARY .* stray=0 ' "$work/sim.out" || fail "stray bytes: $(grep '^SUMMARY' "$work/sim.out")"
}

# leftovers: the image files of korvanto-cli in the temporary folder Windows programs get
# (GetTempPath), as a Linux path. Wine programs write to files: Wine's services would
# keep a pipe open.
temp_dir=
find_temp_dir() {
  (cd "$work" && exec wine cmd /c 'echo %TEMP%') </dev/null >"$work/temp.txt" 2>/dev/null
  (cd "$work" && exec winepath -u "$(tr -d '\r\n' <"$work/temp.txt")") </dev/null \
    >"$work/temp-unix.txt" 2>/dev/null
  temp_dir="$(tr -d '\r\n' <"$work/temp-unix.txt")"
  [ -d "$temp_dir" ] || { echo "wine_cli_test: no temporary folder ($temp_dir)" >&2; exit 1; }
}
leftovers() { (cd "$temp_dir" && find . -maxdepth 1 -name 'korvanto-*.tmp' | sort | paste -sd ' '); }

# Redirected, the program writes its texts in UTF-8 with LF line ends, as on Linux
# (wine_cli_user_test.sh checks the bytes).
text_of() { paste -sd ';' "$1"; }

# expect_text WHAT FILE EXPECTED: "-" nothing, "" not checked.
expect_text() {
  if [ "$3" = - ]; then
    [ -s "$2" ] && fail "$1 not empty: $(text_of "$2")"
  elif [ -n "$3" ] && [ "$(text_of "$2")" != "$3" ]; then
    fail "$1 '$(text_of "$2")', expected '$3'"
  fi
}

# run_cli ARGS: korvanto-cli.exe in the work folder, input from nothing; sets status.
run_cli() {
  status=0
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$work" && exec timeout 120 wine "$exe" $1) </dev/null >"$work/out" 2>"$work/err" || status=$?
}

# name | status | simulator options | arguments | device's commands | stdout | stderr
# (lists separated by ";"; "-" for nothing, empty for not checked)
cases='
EraseWriteVerify | 0 | | --port COM2 --erase --write blink.bin --verify blink.bin | name=erase result=ok;name=write data=67 result=ok;name=verify data=67 result=ok | Löschen: 3 Bytes gesendet.;Schreiben: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042).;Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042). Das Ergebnis zeigt nur das Programmiergerät. |
EveryJobInThePanelsOrderWhateverTheOptionOrder | 0 | | --lock --yes --verify blink.bin --write blink.bin --blank --erase --test | name=transfer-test data=255 result=ok;name=erase result=ok;name=verify data=2048 result=ok;name=write data=67 result=ok;name=verify data=67 result=ok;name=lock-bits result=ok | Übertragungstest: 258 Bytes gesendet.;Löschen: 3 Bytes gesendet.;Leer-Test: 2051 Bytes gesendet. Das Ergebnis zeigt nur das Programmiergerät.;Schreiben: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042).;Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042). Das Ergebnis zeigt nur das Programmiergerät.;Schreibschutz: 3 Bytes gesendet. |
DevicePathOpensLikeCom2 | 0 | | --port \\.\COM2 --test | name=transfer-test data=255 result=ok | Übertragungstest: 258 Bytes gesendet. |
ShortOptionsAndAnyCase | 0 | | -qpcom2 --blank | name=verify data=2048 result=ok | - | -
LongOptionsWithValues | 0 | | --port=COM2 --write=five.bin --verify=blink.bin | name=write data=5 result=ok;name=verify data=67 result=differs addr=0x0000 flash=0x80 sent=0x02 | Schreiben: 8 Bytes gesendet: der Befehl und 5 Bytes aus five.bin (roh, 0x0000–0x0004).;Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042). Das Ergebnis zeigt nur das Programmiergerät. |
OnlyAFinalLinePerJobOnAPipe | 0 | | --erase --write blink.bin | name=erase result=ok;name=write data=67 result=ok | | Löschen: 3 von 3 Bytes gesendet, 100 %;Schreiben: 70 von 70 Bytes gesendet, 100 %
AFailedJobDoesNotStopTheNextAndGivesStatus1 | 1 | --exit-after 1 | --erase --write five.bin --verify five.bin --lock --yes | name=erase result=ok | Löschen: 3 Bytes gesendet.;Schreiben: fehlgeschlagen (Meldung oben).;Vergleichen: fehlgeschlagen (Meldung oben).;Schreibschutz: fehlgeschlagen (Meldung oben). |
NoJobIsAUsageError | 2 | | --port COM2 | | - |
PortBeyondCom256IsAUsageError | 2 | | --port COM257 --erase | | - |
PortNoTestProvides | 3 | | -q --port COM3 --erase | | - |
IntelHexWritten | 0 | | --erase --write prog.hex --verify prog.hex | name=erase result=ok;name=write data=3 result=ok;name=verify data=3 result=ok | Löschen: 3 Bytes gesendet.;Schreiben: 6 Bytes gesendet: der Befehl und 3 Bytes aus prog.hex (Intel HEX, 0x0000–0x0002).;Vergleichen: 6 Bytes gesendet: der Befehl und 3 Bytes aus prog.hex (Intel HEX, 0x0000–0x0002). Das Ergebnis zeigt nur das Programmiergerät. |
SRecordWritten | 0 | | --write prog.s19 | name=write data=3 result=ok | Schreiben: 6 Bytes gesendet: der Befehl und 3 Bytes aus prog.s19 (S-Record, 0x0000–0x0002). |
BrokenHexRefusedWithItsLine | 4 | | --erase --write bad.hex | | - | korvanto-cli: „bad.hex“ (Intel HEX), Zeile 1: Prüfsumme 0xF1, erwartet 0xF0;Nichts wurde geöffnet oder gesendet.
EmptyImageRefused | 4 | | --erase --write empty.bin | | - |
LockNoticeWithoutATerminalStopsUnlessYes | 5 | | --erase --lock | name=erase result=ok | Löschen: 3 Bytes gesendet.;Schreibschutz: abgebrochen. |
'

# A run that the system ended (killed, its console closed) cannot remove its image file:
# the next run does. This one stands for such a leftover.
find_temp_dir
: >"$temp_dir/korvanto-99999-1.tmp"

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
while IFS='|' read -r case_name want simopts args want_commands want_out want_err; do
  case_name="$(trim "$case_name")"
  [ -n "$case_name" ] || continue
  for try in 1 2 3; do
    # shellcheck disable=SC2046 # the options are words
    if start_sim $(trim "$simopts"); then
      run_cli "$(trim "$args")"
      stop_sim "$(trim "$want_commands")"
      [ "$status" = "$(trim "$want")" ] ||
        fail "exit status $status, expected $(trim "$want"); stderr: $(text_of "$work/err")"
      expect_text stdout "$work/out" "$(trim "$want_out")"
      expect_text stderr "$work/err" "$(trim "$want_err")"
    fi
    if [ "$try" -lt 3 ]; then end_case retry && break; else end_case; fi
  done
done <<<"$cases"

# Every run removed its image file, and the first one the leftover of an ended run.
case_name=NoImageFileLeftBehind
[ -z "$(leftovers)" ] || fail "left in the temporary folder: $(leftovers)"
end_case

# A HEX file with gaps and records out of order programs the flash that srec_cat's raw
# image gives.
case_name=HexProgramsTheFlashAsSrecCatsImage
srec_cat -disable-sequence-warnings "$work/gaps.hex" -Intel -fill 0xFF 0 -maximum-address "$work/gaps.hex" -Intel \
  -o "$work/gaps.bin" -Binary
start_sim --expect "$work/gaps.bin" && {
  run_cli '--erase --write gaps.hex'
  stop_sim 'name=erase result=ok;name=write data=259 result=ok'
  [ "$status" = 0 ] || fail "exit status $status: $(text_of "$work/err")"
  grep -q '^EXPECT flash matches' "$work/sim.out" || fail "$(grep '^EXPECT' "$work/sim.out")"
}
end_case

# --- On a terminal ------------------------------------------------------------------
# start_on_terminal ARGS: korvanto-cli.exe on a pty of its own, keys from $work/keys.
start_on_terminal() {
  rm -f "$work/keys" "$work/screen"
  mkfifo "$work/keys"
  exec 3<>"$work/keys"
  # shellcheck disable=SC2086 # the arguments are words
  (cd "$work" && exec timeout 120 script -qfec "wine $(printf '%q' "$exe") $1" "$work/screen") \
    <"$work/keys" >/dev/null 2>&1 &
  term_pid=$!
}

# The screen as text: Wine's console draws the program's line with cursor moves and
# leaves the blanks to them, so the text is compared without escapes and blanks.
screen() { sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$work/screen" 2>/dev/null | tr -d ' '; }
wait_screen() {
  for _ in $(seq 300); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed '$1': $(screen | tr '\r' '\n' | tail -n 5)"
  return 1
}
end_on_terminal() {
  status=0
  wait "$term_pid" || status=$?
  term_pid=
  exec 3>&-
  [ "$status" = "$1" ] || fail "exit status $status, expected $1: $(screen | tr '\r' '\n' | tail -n 5)"
}

case_name=ProgressLineMovesOnATerminal
start_sim && {
  start_on_terminal --blank
  end_on_terminal 0
  stop_sim 'name=verify data=2048 result=ok'
  # The first line comes before the frame goes out: nothing sent, 2047 bytes left at
  # 120 bytes a second.
  screen | grep -qF 'Leer-Test:0von2051Bytesgesendet,0%,noch0:18' ||
    fail "no first line before the frame went out: $(screen | tr '\r' '\n' | head -n 3)"
  [ "$(screen | grep -o 'Leer-Test:[0-9]*von' | sort -u | wc -l)" -ge 3 ] ||
    fail "the line was not redrawn"
  screen | grep -qF 'Leer-Test:2051von2051Bytesgesendet,100%' || fail "no last state on the line"
  screen | grep -qF 'Leer-Test:2051Bytesgesendet.' || fail "no summary line"
}
end_case

# The notice waits, holding the port, and nothing of the lock bits goes before Enter.
case_name=LockNoticeOnATerminalWaitsForEnter
start_sim && {
  start_on_terminal '--erase --lock'
  if wait_screen 'WeitermitEnter:'; then
    screen | grep -qF 'Achtung:FürdasBeschreibenderLock-Bits' || fail "no notice on the screen"
    # Long enough for a frame sent too early to be decoded.
    sleep 1
    grep -q '^CMD n=2' "$work/sim.out" && fail "the lock bits went out before the answer"
  fi
  printf '\r' >&3
  end_on_terminal 0
  stop_sim 'name=erase result=ok;name=lock-bits result=ok'
}
end_case

# write_shown: the most bytes of the write the terminal has shown sent.
write_shown() {
  screen | grep -o 'Schreiben:[0-9]*von' | tr -dc '0-9\n' | sort -n | tail -n 1
}

# wait_write_under_way [held]: waits up to 30 s until the terminal shows at least 1000
# bytes of the write sent; with held, until that count has then stood still for a second:
# the device holds the write up.
wait_write_under_way() {
  local shown last=-1 still=0
  for _ in $(seq 300); do
    shown="$(write_shown)"
    if [ "${shown:-0}" -ge 1000 ]; then
      [ "${1:-}" = held ] || return 0
      if [ "$shown" = "$last" ]; then still=$((still + 1)); else still=0; fi
      [ "$still" -ge 10 ] && return 0
    fi
    last="${shown:-0}"
    sleep 0.1
  done
  fail "the write was not under way: $(screen | tr '\r' '\n' | tail -n 3)"
}

# ctrl_c_during_a_write [held]: the device is held up (stopped), so the write of an image
# larger than the terminal's buffers cannot end before the key comes. The run ends at the
# job's write: the device got a cut-off stream, the lock bits did not go, the next run
# opens the port. With held, the device stays held up until the program has ended, so
# that the write never gets on by itself: the stop cancels it.
ctrl_c_during_a_write() {
  kill -STOP "$sim_pid"
  start_on_terminal '--force --write big.bin --lock --yes'
  wait_write_under_way "${1:-}"
  printf '\003' >&3
  [ "${1:-}" = held ] || kill -CONT "$sim_pid"
  end_on_terminal 130
  if [ "${1:-}" = held ]; then
    [ "$(ps -o stat= -p "$sim_pid" | cut -c1)" = T ] || fail "the device went on before the program ended"
    kill -CONT "$sim_pid"
  fi
  screen | grep -qF 'Schreiben:abgebrochen.' || fail "the write is not reported as stopped"
  screen | grep -qF 'derPortistwiederfrei' || fail "the port is not said to be free"
  run_cli --erase
  [ "$status" = 0 ] || fail "the next run could not use the port: $(text_of "$work/err")"
  stop_sim '*'
  sent="$(sed -n 's/^CMD n=1 .*name=write data=\([0-9]*\)\( dropped=\([0-9]*\)\)\? result=ok$/\1 \3/p' \
    "$work/sim.out" | awk '{ print $1 + $2 }')"
  [ -n "$sent" ] && [ "$sent" -ge 996 ] && [ "$sent" -lt 65536 ] ||
    fail "the device did not get a cut-off stream: $(grep '^CMD' "$work/sim.out")"
  [ "$(sed -n 's/^CMD n=2 .*\(name=.*\)$/\1/p' "$work/sim.out")" = "name=erase result=ok" ] ||
    fail "the next command was not the next run's erase: $(grep '^CMD' "$work/sim.out")"
}

case_name=CtrlCDuringAWriteReleasesThePort
start_sim && ctrl_c_during_a_write
end_case

# A write that the device holds up for good (a stalled bridge) ends at Ctrl+C all the same.
case_name=CtrlCEndsAWriteTheDeviceHoldsUp
start_sim && ctrl_c_during_a_write held
end_case

# Ctrl+C during the write of a HEX file's image: the stopped job closes its handle on the
# image file on its own failure path, and the file goes.
case_name=CtrlCDuringAHexWriteLeavesNoFile
start_sim && {
  kill -STOP "$sim_pid"
  start_on_terminal '--force --write big.hex'
  wait_write_under_way
  [ -n "$(leftovers)" ] || fail "no image file while the write ran"
  printf '\003' >&3
  kill -CONT "$sim_pid"
  end_on_terminal 130
  stop_sim '*'
  [ -z "$(leftovers)" ] || fail "left in the temporary folder: $(leftovers)"
}
end_case

[ "$failures" = 0 ] || { echo "wine_cli_test: $failures failures" >&2; exit 1; }
echo "wine_cli_test: korvanto-cli.exe as on Linux, as far as Wine allows"
