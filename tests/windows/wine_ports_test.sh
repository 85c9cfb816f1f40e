#!/usr/bin/env bash
# No Windows test reaches a device of the machine. Wine's mount manager names the
# machine's serial ports (here /dev/ttyS0 is its console) as COM ports whenever its
# services start; the harness (wine-env.sh) pins COM1-COM255 to links of its own that
# lead nowhere until a test links its pty. Checked after the harness has started and
# again after Wine's services start anew:
#
#   - the registry names our links for COM1-COM255;
#   - every COM link of the prefix leads to our folder or a test's pty, none to a device
#     of the machine; COM1 is the mount manager's link to our own COM1 link;
#   - COM1 ... COM256 all fail to open (nothing is written to a port that opens);
#   - a port a test provides opens and carries its bytes to that pty; unlinked again, it
#     fails to open.
#
# Usage: wine_ports_test.sh PROBE_EXE (korvanto-wine-port-probe). Runs inside the Wine
# harness, but in a prefix and wineserver of its own: starting the services anew ends
# every Wine program of the server.
set -u
probe="$1"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

fail() {
  echo "wine_ports_test: $*" >&2
  exit 1
}
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || fail "not inside the Wine harness (scripts/test-windows)"

work="$(mktemp -d "${TMPDIR:-/tmp}/korvanto-ports-test.XXXXXX")"
socat_pid=
cleanup() {
  if [ -n "$socat_pid" ]; then
    kill "$socat_pid" 2>/dev/null
    wait "$socat_pid" 2>/dev/null
  fi
  wine_env_stop
  rm -rf "$work"
}
trap cleanup EXIT
wine_env_start "$work" --keep-display || fail "the harness did not start"
ports="$WINEPREFIX/korvanto-ports"

# check_registry: HKLM\Software\Wine\Ports holds exactly the pinned values.
check_registry() {
  local expected n
  expected="$(for n in $(seq 255); do echo "COM$n=$ports/com$n"; done | sort)"
  wine reg query 'HKLM\Software\Wine\Ports' | tr -d '\r' |
    sed -n 's/^ *\(COM[0-9]*\) *REG_SZ *\(.*\)$/\1=\2/p' | sort >"$work/registry"
  [ "$(cat "$work/registry")" = "$expected" ] ||
    fail "$1: the registry's ports differ from the pinned ones:
$(diff <(echo "$expected") "$work/registry" | head -n 20)"
}

# check_links STAGE [PTY]: every COM link of the prefix leads into our folder (to the
# empty folder, or to PTY when a test provides it); none to a device of the machine.
check_links() {
  local link target
  [ "$(readlink "$WINEPREFIX/dosdevices/com1")" = "$ports/com1" ] ||
    fail "$1: COM1 is not our link but '$(readlink "$WINEPREFIX/dosdevices/com1")'"
  for link in "$WINEPREFIX"/dosdevices/com[0-9]*; do
    target="$(readlink -f "$link")"
    [ "$target" = "$ports/nowhere" ] || [ "$target" = "${2:-}" ] ||
      fail "$1: $(basename "$link") leads to $target"
  done
}

# check_open STAGE EXPECTED...: the probe of COM1 ... COM256; EXPECTED replaces the
# plain number of a port a test provides (N=TEXT).
check_open() {
  local stage="$1" n
  shift
  local -a args=()
  for n in $(seq 256); do args+=("$n"); done
  for n in "$@"; do args[${n%%=*} - 1]="$n"; done
  wine "$probe" "${args[@]}" >"$work/probe.out" 2>&1 ||
    fail "$stage: a port did not do what was expected:
$(grep -v fails "$work/probe.out")"
  [ "$(grep -c '^COM[0-9]* \(fails\|opens\)' "$work/probe.out")" = 256 ] ||
    fail "$stage: the probe did not report every port: $(cat "$work/probe.out")"
}

check_all() {
  check_registry "$1"
  check_links "$1"
  check_open "$1"
}

check_all "after the harness started"
wine_services_restart || fail "Wine's services did not start again"
check_all "after the services started again"

# A test's own port: COM2 is one end of a pty pair, the far end is read here.
socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>"$work/socat.log" &
socat_pid=$!
for _ in $(seq 100); do [ -e "$work/a" ] && [ -e "$work/b" ] && break; sleep 0.05; done
[ -e "$work/a" ] && [ -e "$work/b" ] || fail "socat made no ptys"
pty="$(readlink -f "$work/a")"
wine_port_link 2 "$pty" || fail "cannot link COM2"
wine_port_provided 2 || fail "COM2 is not provided after wine_port_link"
text=KORVANTO-COM2
timeout 20 head -c ${#text} "$work/b" >"$work/far" &
reader_pid=$!
check_links "COM2 provided" "$pty"
check_open "COM2 provided" "2=$text"
wait "$reader_pid"
[ "$(cat "$work/far")" = "$text" ] || fail "the far end of COM2 read '$(cat "$work/far")'"

wine_port_unlink 2 || fail "cannot unlink COM2"
wine_port_provided 2 && fail "COM2 is still provided after wine_port_unlink"
check_all "COM2 unlinked again"
echo "wine_ports_test: every COM port leads to a test's pty or nowhere"
