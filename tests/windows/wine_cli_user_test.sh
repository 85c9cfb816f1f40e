#!/usr/bin/env bash
# korvanto-cli.exe as a user meets it on a Windows machine of their own, under Wine:
#
#   ports    USB serial adapters get numbers beyond COM4. A pty pinned as COM7 and another
#            as COM12 in the prefix's registry, each with a simulated device behind it:
#            every spelling of a port (COM7, com12, \\.\COM12) carries a whole erase,
#            write and verify to its own device and nothing to the other. A name no port
#            can have is a usage error whose hint is a Windows device path; a number no
#            test provides (COM256) fails to open; the help shows Windows examples.
#            One run over both ports programs both devices at once, each line with its
#            port's name and a table at the end; two names of one port are refused.
#   console  The program's texts on a console (a pty of its own, which Wine takes as the
#            program's console) read as meant whatever the console's output code page:
#            437, 850 (a German console), 1252 and 65001, set with chcp - the help
#            (stdout), a usage error, a report with the system's text, the progress and
#            summary lines. Redirected to files, they are UTF-8 with line ends as on
#            Linux, byte for byte.
#   names    File names beyond Windows-1252, as a user anywhere has them: Ωmega.hex
#            beside Omega.hex (which Windows-1252's best fit would make of it) programs
#            Ωmega's records, 日本.bin its own bytes. A name that Windows opens as a device
#            (NUL.bin, com1, CON, lpt3.hex) is refused as an image with status 4 before
#            any port opens, whatever file of that name the folder holds.
#
# Usage: wine_cli_user_test.sh ports|console|names KORVANTO_CLI_EXE KORVANTO_SIM. Runs
# inside the Wine harness.
set -u
section="$1"
exe="$2"
sim="$3"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanto-cli-user.XXXXXX")"
declare -A sim_pid=()
cleanup() {
  local n
  for n in "${!sim_pid[@]}"; do
    kill "${sim_pid[$n]}" 2>/dev/null
    wait "${sim_pid[$n]}" 2>/dev/null
    wine_port_unlink "$n"
  done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
case_name=
fail() {
  echo "wine_cli_user_test $case_name: $*" >&2
  failures=$((failures + 1))
}
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || { echo "wine_cli_user_test: not inside the Wine harness" >&2; exit 1; }
[ -x "$sim" ] || { echo "wine_cli_user_test: no korvanto-sim at $sim" >&2; exit 1; }
head -c 67 /dev/zero | tr '\0' '\2' >"$work/blink.bin"
cp "$exe" "$work/korvanto-cli.exe"

# start_sim N: a simulated device behind COMn.
start_sim() {
  rm -f "$work/ready$1"
  "$sim" --link "$work/com$1" --ready-file "$work/ready$1" --stream-settle 5000 </dev/null \
    >"$work/sim$1.out" 2>&1 &
  sim_pid[$1]=$!
  for _ in $(seq 100); do [ -s "$work/ready$1" ] && break; sleep 0.1; done
  [ -s "$work/ready$1" ] || { fail "korvanto-sim did not start for COM$1"; return 1; }
  wine_port_link "$1" "$work/com$1" || { fail "cannot link COM$1"; return 1; }
}

# stop_sim N EXPECTED: the device behind COMn decoded EXPECTED (";"-separated, "-" for
# nothing) and no stray byte.
stop_sim() {
  kill -TERM "${sim_pid[$1]}" 2>/dev/null
  wait "${sim_pid[$1]}" 2>/dev/null
  unset "sim_pid[$1]"
  wine_port_unlink "$1"
  local commands
  commands="$(sed -n 's/^CMD .*\(name=.*\)$/\1/p' "$work/sim$1.out" | paste -sd ';')"
  [ "${commands:--}" = "$2" ] || fail "the device behind COM$1 decoded '${commands:--}', expected '$2'"
  grep -q '^SUMMARY .* stray=0 ' "$work/sim$1.out" ||
    fail "stray bytes on COM$1: $(grep '^SUMMARY' "$work/sim$1.out")"
}

# run_cli ARGS...: korvanto-cli.exe in the work folder, its output into files (a Wine
# program's services may hold a pipe open after it ends); sets status.
run_cli() {
  status=0
  (cd "$work" && exec timeout 120 wine korvanto-cli.exe "$@") </dev/null >"$work/out" 2>"$work/err" ||
    status=$?
}

EVW='name=erase result=ok;name=write data=67 result=ok;name=verify data=67 result=ok'
SUMMARY='Löschen: 3 Bytes gesendet.
Schreiben: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042).
Vergleichen: 70 Bytes gesendet: der Befehl und 67 Bytes aus blink.bin (roh, 0x0000–0x0042). Das Ergebnis zeigt nur das Programmiergerät.'

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }

ports() {
  local name want_status port_args com7 com12 want_out
  # name | status | port option | what the devices behind COM7 and COM12 decode | stdout
  while IFS='|' read -r name want_status port_args com7 com12 want_out; do
    case_name="$(trim "$name")"
    [ -n "$case_name" ] || continue
    start_sim 7 && start_sim 12 || return
    # shellcheck disable=SC2046 # the port option is words
    run_cli $(trim "$port_args") --erase --write blink.bin --verify blink.bin
    stop_sim 7 "$(trim "$com7")"
    stop_sim 12 "$(trim "$com12")"
    [ "$status" = "$(trim "$want_status")" ] ||
      fail "exit status $status, expected $(trim "$want_status"): $(cat "$work/err")"
    want_out="$(trim "$want_out")"
    [ "$(cat "$work/out")" = "${want_out/#summary/$SUMMARY}" ] || fail "stdout: $(cat "$work/out")"
  done <<EOF
Com7                 | 0 | -p COM7            | $EVW | -    | summary
Com12InLowerCase     | 0 | --port com12       | -    | $EVW | summary
Com12ByItsDevicePath | 0 | --port \\\\.\\COM12 | -    | $EVW | summary
Com7MixedCaseGrouped | 0 | -qpCoM7            | $EVW | -    |
Com255LeadsNowhere   | 3 | -p COM255          | -    | -    |
EOF

  # Names no port has: refused before anything is opened, with a Windows example.
  local bad lq='„' rq='“'
  for bad in COM257 COM0 COM07 COM7: 7; do
    case_name="Refuses$bad"
    run_cli -p "$bad" --erase
    [ "$status" = 2 ] || fail "exit status $status, expected 2"
    [ "$(cat "$work/err")" = "korvanto-cli: unbekannter Port ${lq}$bad${rq}: COM1 bis COM256 oder ein Gerätepfad wie \\\\.\\COM7
korvanto-cli --help zeigt die Optionen." ] || fail "stderr: $(cat "$work/err")"
  done

  # Both ports in one run: each device gets the whole erase, write and verify; every
  # line says its port, the table one row each.
  case_name=BothPortsInOneRun
  start_sim 7 && start_sim 12 || return
  run_cli -p COM7 --port '\\.\com12' --erase --write blink.bin --verify blink.bin
  stop_sim 7 "$EVW"
  stop_sim 12 "$EVW"
  [ "$status" = 0 ] || fail "exit status $status, expected 0: $(cat "$work/err")"
  local port line
  for port in 'COM7' '\\.\com12'; do
    while IFS= read -r line; do
      grep -qxF "$port: $line" "$work/out" || fail "stdout has no '$port: $line': $(cat "$work/out")"
    done <<<"$SUMMARY"
    grep -qxF "$port: Vergleichen: 70 von 70 Bytes gesendet, 100 %" "$work/err" ||
      fail "stderr has no final line of $port: $(cat "$work/err")"
    grep -qE "^${port//\\/\\\\} +gesendet +gesendet +gesendet +143 +[0-9]+:[0-9]{2} +0 ok\$" "$work/out" ||
      fail "the table has no row for $port: $(cat "$work/out")"
  done

  # Two names of one port: the lines would mix; refused before anything opens.
  case_name=RefusesOnePortByTwoNames
  run_cli -p COM7 -p '\\.\COM7' --erase
  [ "$status" = 2 ] || fail "exit status $status, expected 2"
  grep -qF 'korvanto-cli: „COM7“ und „\\.\COM7“ sind dasselbe Gerät' "$work/err" ||
    fail "stderr: $(cat "$work/err")"

  case_name=HelpGivesWindowsExamples
  run_cli --help
  grep -qxF '  -p, --port PORT    COM1 bis COM256 in beliebiger Schreibweise (COM7, com12)' "$work/out" &&
    grep -qxF '  korvanto-cli -p COM7 --erase --write blink.bin --verify blink.bin' "$work/out" &&
    grep -qxF '  korvanto-cli --port \\.\COM12 --test' "$work/out" ||
    fail "no Windows examples: $(cat "$work/out")"
  grep -q '/dev/\|KORVANTO_COM' "$work/out" && fail "a Linux example: $(grep '/dev/\|KORVANTO_COM' "$work/out")"
}

# The screen as text: Wine's console draws the program's text with cursor moves, leaves
# the blanks to them and breaks lines at its width, so text is compared without escapes
# and without white space.
squeezed() { sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g; s/\x1b\][^\x07]*\x07//g' "$@" | tr -d ' \t\r\n'; }

console() {
  local cp screen text missing
  # Redirected: UTF-8, LF, exactly what korvanto-cli writes on Linux.
  case_name=RedirectedToFiles
  start_sim 7 || return
  run_cli -p COM7 --erase --write blink.bin --verify blink.bin
  stop_sim 7 "$EVW"
  [ "$status" = 0 ] || fail "exit status $status: $(cat "$work/err")"
  printf '%s\n' "$SUMMARY" | cmp -s - "$work/out" || fail "stdout is not the UTF-8 summary: $(od -c "$work/out" | head -n 5)"
  printf 'Löschen: 3 von 3 Bytes gesendet, 100 %%\nSchreiben: 70 von 70 Bytes gesendet, 100 %%\nVergleichen: 70 von 70 Bytes gesendet, 100 %%\n' |
    cmp -s - "$work/err" || fail "stderr is not the UTF-8 progress: $(od -c "$work/err" | head -n 5)"
  run_cli -p COM0 --erase
  printf 'korvanto-cli: unbekannter Port „COM0“: COM1 bis COM256 oder ein Gerätepfad wie \\\\.\\COM7\nkorvanto-cli --help zeigt die Optionen.\n' |
    cmp -s - "$work/err" || fail "the usage error is not UTF-8: $(od -c "$work/err" | head -n 5)"
  run_cli --help
  cp "$work/out" "$work/help"
  iconv -f UTF-8 -t UTF-8 "$work/help" >/dev/null && grep -qF 'Übertragungstest' "$work/help" &&
    grep -qF 'Rückgabewert:' "$work/help" && ! grep -q $'\r' "$work/help" ||
    fail "the help is not UTF-8 with LF: $(od -c "$work/help" | sed -n 1,5p)"

  # On a console at each code page: the help, a usage error, a report that ends in the
  # system's text (COM9 leads nowhere), and a run with its progress and summary lines.
  for cp in 437 850 1252 65001; do
    case_name="ConsoleAtCodePage$cp"
    start_sim 7 || return
    (cd "$work" && exec timeout 120 script -qfec "wine cmd /c 'chcp $cp & korvanto-cli.exe --help & korvanto-cli.exe -p COM0 --erase & korvanto-cli.exe -p COM9 --erase & korvanto-cli.exe -p COM7 --erase --write blink.bin --verify blink.bin'" "$work/screen") \
      </dev/null >/dev/null 2>&1 || fail "the console session failed: $(squeezed "$work/screen" | tail -c 300)"
    stop_sim 7 "$EVW"
    screen="$(squeezed "$work/screen")"
    missing=()
    for text in "codepage:$cp" 'Rückgabewert:' \
      '--yesdenHinweisvordemSchreibschutzohneRückfragebestätigen' \
      '--forceaucheinleeresodermehrals2048BytesgroßesAbbildsenden' \
      'korvanto-cli:unbekannterPort„COM0“:COM1bisCOM256odereinGerätepfadwie\\.\COM7' \
      'SchwererFehler:KonntekeinHandlefürdieserielleSchnittstellebekommen!' \
      'Löschen:3von3Bytesgesendet,100%' 'Löschen:3Bytesgesendet.' \
      'Vergleichen:70Bytesgesendet:derBefehlund67Bytesausblink.bin(roh,0x0000–0x0042).DasErgebniszeigtnurdasProgrammiergerät.'; do
      [[ "$screen" == *"$text"* ]] || missing+=("$text")
    done
    [ "${#missing[@]}" = 0 ] ||
      fail "the console does not show: $(printf "'%s' " "${missing[@]}")- it shows: $(tail -c 600 <<<"$screen")"
  done
}

names() {
  local name image out
  # name | image the device is to end with (the records' or the file's bytes)
  head -c 300 /dev/urandom >"$work/omega-image"
  head -c 300 /dev/urandom >"$work/other-image"
  head -c 211 /dev/urandom >"$work/日本.bin"
  cp "$work/日本.bin" "$work/nihon-image"
  srec_cat "$work/omega-image" -binary -o "$work/Ωmega.hex" -Intel &&
    srec_cat "$work/other-image" -binary -o "$work/Omega.hex" -Intel ||
    { fail "srec_cat did not make the HEX files"; return; }
  for name in Ωmega.hex 日本.bin; do
    case_name="Writes$name"
    image="$work/omega-image"
    [ "$name" = 日本.bin ] && image="$work/nihon-image"
    rm -f "$work/ready2"
    "$sim" --link "$work/com2" --ready-file "$work/ready2" --stream-settle 5000 --expect "$image" \
      </dev/null >"$work/sim2.out" 2>&1 &
    sim_pid[2]=$!
    for _ in $(seq 100); do [ -s "$work/ready2" ] && break; sleep 0.1; done
    wine_port_link 2 "$work/com2" || { fail "cannot link COM2"; return; }
    run_cli -p COM2 --erase --write "$name" --verify "$name"
    stop_sim 2 "name=erase result=ok;name=write data=$(stat -c %s "$image") result=ok;name=verify data=$(stat -c %s "$image") result=ok"
    [ "$status" = 0 ] || fail "exit status $status: $(cat "$work/err")"
    grep -q '^EXPECT flash matches ' "$work/sim2.out" ||
      fail "the flash is not $name's: $(grep '^EXPECT' "$work/sim2.out")"
    out="$(cat "$work/out")"
    [[ "$out" == *" aus $name ("* ]] || fail "the summary does not name $name: $out"
  done

  # A device's name is no image, wherever the folder holds a file of that name.
  local lq='„' rq='“' device
  for name in NUL.bin com1 CON lpt3.hex; do
    case_name="Refuses$name"
    printf ':03000000020030CB\n:00000001FF\n' >"$work/$name"
    start_sim 2 || return
    run_cli -p COM2 --erase --write "$name"
    stop_sim 2 -
    device="$(tr '[:lower:]' '[:upper:]' <<<"${name%%.*}")"
    [ "$status" = 4 ] || fail "exit status $status, expected 4: $(cat "$work/err")"
    grep -qF "korvanto-cli: ${lq}$name${rq} ist keine Datei: Windows öffnet unter diesem Namen das Gerät $device " "$work/err" &&
      grep -qxF 'Nichts wurde geöffnet oder gesendet.' "$work/err" || fail "stderr: $(cat "$work/err")"
    grep -q '^LINE ' "$work/sim2.out" && fail "the port was opened"
    rm -f "$work/$name"
  done
}

case "$section" in
ports) ports ;;
console) console ;;
names) names ;;
*) echo "wine_cli_user_test: no section '$section'" >&2; exit 2 ;;
esac
[ "$failures" = 0 ] || { echo "wine_cli_user_test $section: $failures failures" >&2; exit 1; }
echo "wine_cli_user_test $section: as a Windows user meets korvanto-cli.exe"
