# shellcheck shell=bash
# The Wine harness of the Windows tests. Source it (bash), then:
#
#   wine_env_start DIR [--keep-display]
#                        a fresh Wine prefix under DIR, its own wineserver started
#                        before any Wine program, a private Xvfb (with --keep-display
#                        the DISPLAY given stays); exports WINEPREFIX, WINEDEBUG,
#                        WINEDLLOVERRIDES, LC_ALL, DISPLAY and KORVANTO_WINE_HARNESS
#                        (tests/windows/wine-run needs it)
#   wine_env_stop        stops the server (and every Wine process), Xvfb and openbox,
#                        removes the prefix; safe to call twice (use it in a trap)
#
# and, for a test running inside it:
#
#   wine_port_link N PTY   COMn (1-255) of the prefix is the pseudo-terminal PTY, given
#                          the settings of a plain serial port first
#   wine_port_unlink N     COMn leads nowhere again: opening it fails
#   wine_port_provided N   true while COMn is a test's pty
#   wine_services_restart  Wine's services start again (as after a new server); the
#                          pinned ports stay ours, Wine's guesses go
#   wine_openbox_start / wine_openbox_stop   a window manager on the display
#
# Why its own server: a wineserver that a Wine program starts itself becomes a session
# leader and can take a test's pty as its controlling terminal; a 0x03 on the line then
# kills it with every Wine process, and wine still exits 0. A warm server also makes each
# Wine start take a few hundredths of a second instead of seconds.
#
# Why the ports are pinned: whenever Wine's services start, its mount manager names the
# machine's own serial ports as COM ports (/dev/ttyS0 becomes COM1, or the first COMn no
# registry value names), and here /dev/ttyS0 is the machine's console. So every COMn it
# takes from HKLM\Software\Wine\Ports (COM1-COM255) is pinned to a link of ours in
# $WINEPREFIX/korvanto-ports, which leads to an empty folder there until a test links
# its pty. A link to the folder fails to open, as a missing port does (a dangling link
# would be opened without an error). Wine still gives the machine's port the one name
# the registry cannot pin (COM256); that link is made to lead nowhere each time the
# services start.

# wine_env_start DIR
wine_env_start() {
  local dir
  dir="$(cd "$1" && pwd)"
  # Wine's ANSI code page follows the locale: C.UTF-8 gives Windows-1252.
  export LC_ALL=C.UTF-8
  export WINEDEBUG=-all
  # No Mono, no Gecko; and no menu builder, which would turn a test's Start-menu entries
  # into desktop entries and icons in the machine's own home.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  WINEPREFIX="$(mktemp -d "$dir/wine-prefix.XXXXXX")"
  export WINEPREFIX
  wine_env_dir="$WINEPREFIX"

  wine_server_start || return 1

  if [ "${2:-}" != --keep-display ]; then
    # -noreset: the display outlives its clients. Without it the server resets each time
    # a test's last window goes, and a client of the next test that connects meanwhile
    # (openbox, a probe) is refused the display.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$wine_env_dir.display" \
      >"$wine_env_dir.xvfb.log" 2>&1 &
    wine_xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$wine_env_dir.display" ] && break; sleep 0.1; done
    if [ ! -s "$wine_env_dir.display" ]; then
      echo "wine-env: Xvfb did not start" >&2
      return 1
    fi
    DISPLAY=":$(head -n 1 "$wine_env_dir.display")"
    export DISPLAY
  fi

  # The prefix is made once, before any test. Its services have started by then, with
  # the machine's ports as COM ports: the ports are pinned, then the services start again
  # and take the pinned names.
  if ! wine wineboot --init >"$wine_env_dir.boot.log" 2>&1; then
    echo "wine-env: the Wine prefix could not be made (see $wine_env_dir.boot.log)" >&2
    return 1
  fi
  wine_ports_pin || return 1
  wine_services_restart || return 1
  export KORVANTO_WINE_HARNESS=1
}

# wine_server_start: the prefix's own wineserver, before any Wine program; its pid is
# ours to wait on.
wine_server_start() {
  wineserver -f -p >>"$wine_env_dir.server.log" 2>&1 </dev/null &
  wine_server_pid=$!
  # Ready once it listens: it works in its server directory, which holds the socket.
  local cwd=
  for _ in $(seq 200); do
    cwd="$(readlink "/proc/$wine_server_pid/cwd" 2>/dev/null || true)"
    [ -S "$cwd/socket" ] && break
    sleep 0.05
  done
  if [ ! -S "$cwd/socket" ]; then
    echo "wine-env: the wineserver did not start (see $wine_env_dir.server.log)" >&2
    return 1
  fi
  wine_server_dir="$cwd"
}

wine_server_stop() {
  if [ -n "${wine_server_pid:-}" ]; then
    wineserver -k 2>/dev/null || true
    wait "$wine_server_pid" 2>/dev/null || true
    wine_server_pid=
  fi
}

# wine_ports_pin: COM1-COM255 name our links, which lead nowhere until a test links its
# pty. (COM256 is out of the registry's reach.) The file for reg import is UTF-16 (with
# its byte order mark): as 8-bit text Wine would read it in the ANSI code page, and a
# prefix path with an umlaut would name another folder.
wine_ports_pin() {
  local reg="$wine_env_dir.ports.reg" n target
  mkdir -p "$WINEPREFIX/korvanto-ports/nowhere" || return 1
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n'
    for n in $(seq 255); do
      target="$WINEPREFIX/korvanto-ports/com$n"
      wine_port_unlink "$n" || return 1
      target="${target//\\/\\\\}"
      printf '"COM%d"="%s"\r\n' "$n" "${target//\"/\\\"}"
    done
  } >"$reg.utf8"
  { printf '\xff\xfe' && iconv -f UTF-8 -t UTF-16LE "$reg.utf8"; } >"$reg" || return 1
  if ! wine reg import "$reg" >>"$wine_env_dir.boot.log" 2>&1; then
    echo "wine-env: the ports could not be pinned (see $wine_env_dir.boot.log)" >&2
    return 1
  fi
}

wine_services_restart() {
  wine_server_stop
  wine_server_start || return 1
  if ! wine wineboot >>"$wine_env_dir.boot.log" 2>&1; then
    echo "wine-env: Wine's services did not start (see $wine_env_dir.boot.log)" >&2
    return 1
  fi
  # Wine's own guesses: every COM link that does not lead into our ports folder now
  # leads nowhere. (Without a link, the name would open the mount manager's stand-in
  # device, which has no line behind it but opens.)
  local link
  for link in "$WINEPREFIX"/dosdevices/com[0-9]*; do
    [ -L "$link" ] || continue
    case "$(readlink "$link")" in
    "$WINEPREFIX/korvanto-ports"/*) ;;
    *) ln -sfn "$WINEPREFIX/korvanto-ports/nowhere" "$link" || return 1 ;;
    esac
  done
}

wine_env_stop() {
  wine_openbox_stop
  wine_server_stop
  # The server leaves its directory (with a lock file) in a folder of its own in /tmp.
  if [ -n "${wine_server_dir:-}" ]; then
    rm -rf "$wine_server_dir"
    rmdir "$(dirname "$wine_server_dir")" 2>/dev/null || true
    wine_server_dir=
  fi
  if [ -n "${wine_xvfb_pid:-}" ]; then
    kill "$wine_xvfb_pid" 2>/dev/null || true
    wait "$wine_xvfb_pid" 2>/dev/null || true
    wine_xvfb_pid=
  fi
  if [ -n "${wine_env_dir:-}" ]; then
    rm -rf "$wine_env_dir" "$wine_env_dir".*
    wine_env_dir=
  fi
}

# wine_port_link N PTY: the pty gets a serial port's settings as Linux gives them to a
# port nobody has set up (cooked: output post-processing, input line editing, echo),
# except XON/XOFF, which Wine would take over as the port's flow control and which a
# COM port does not have by default. A program that applies its settings gets a raw
# line; one that does not gets 0x0A sent as 0x0D 0x0A, as it would on such a port.
wine_port_link() {
  wine_port_number "$1" || return 1
  stty -F "$2" sane -ixon -ixoff -crtscts clocal cs8 -parenb -cstopb 9600 || return 1
  ln -sfn "$2" "$WINEPREFIX/korvanto-ports/com$1"
}

wine_port_unlink() {
  wine_port_number "$1" || return 1
  ln -sfn nowhere "$WINEPREFIX/korvanto-ports/com$1"
}

wine_port_provided() {
  wine_port_number "$1" || return 1
  [ "$(readlink "$WINEPREFIX/korvanto-ports/com$1")" != nowhere ]
}

wine_port_number() {
  case "$1" in
  [1-9] | [1-9][0-9] | 1[0-9][0-9] | 2[0-4][0-9] | 25[0-5]) return 0 ;;
  *) echo "wine-env: COM$1 is not one of the pinned ports COM1-COM255" >&2; return 1 ;;
  esac
}

wine_openbox_start() {
  [ -n "${wine_openbox_pid:-}" ] && return 0
  local id
  wine_openbox_log="$(mktemp "${TMPDIR:-/tmp}/korvanto-openbox.XXXXXX")"
  openbox >"$wine_openbox_log" 2>&1 &
  wine_openbox_pid=$!
  # Running once the root window names its check window and that window is openbox's
  # (a window manager stopped earlier may have left the property behind).
  for _ in $(seq 300); do
    id="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')"
    [ -n "$id" ] && xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q Openbox && return 0
    kill -0 "$wine_openbox_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "wine-env: openbox did not start:" >&2
  cat "$wine_openbox_log" >&2
  wine_openbox_stop
  return 1
}

wine_openbox_stop() {
  if [ -n "${wine_openbox_pid:-}" ]; then
    kill "$wine_openbox_pid" 2>/dev/null || true
    wait "$wine_openbox_pid" 2>/dev/null || true
    wine_openbox_pid=
  fi
  if [ -n "${wine_openbox_log:-}" ]; then
    rm -f "$wine_openbox_log"
    wine_openbox_log=
  fi
}
