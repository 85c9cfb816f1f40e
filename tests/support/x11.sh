# shellcheck shell=bash
# Shared by the tests that drive real windows with real X input: a private Xvfb, with
# the window manager openbox on it when X11_WM=openbox (bare otherwise), waits on a
# probe's output lines and on windows, and the panel tests' simulated device: its start
# and the check of its report. Source it; the caller defines fail(), and for wait_line
# the variables work (its output is $work/out) and probe_pid.

# shellcheck disable=SC2034 # xvfb_pid and wm_pid are for the sourcing test
# start_xvfb DIR: a server on a free display, chosen by the server itself; sets
# DISPLAY and xvfb_pid. With X11_WM=openbox the window manager runs on it (its home in
# DIR) once it has taken the screen; wm_pid is its process. The server's end ends it.
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || fail "Xvfb did not start"
  DISPLAY=":$(head -n 1 "$1/display")"
  export DISPLAY
  wm_pid=""
  case "${X11_WM:-}" in
  "") ;;
  openbox)
    mkdir -p "$1/wm-home"
    HOME="$1/wm-home" XDG_CONFIG_HOME="$1/wm-home/.config" XDG_CACHE_HOME="$1/wm-home/.cache" \
      openbox --sm-disable >"$1/wm.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
      fail "openbox did not start"
    ;;
  *) fail "unknown X11_WM '$X11_WM'" ;;
  esac
}

# pointer_away: the pointer to the screen's bottom right corner, over no window, so
# that a key goes where the keyboard focus is and nowhere else.
pointer_away() {
  xdotool mousemove 1023 767
}

# wait_line PATTERN [tries of 0.1 s]: until the probe printed a matching line.
# shellcheck disable=SC2154 # work and probe_pid are the caller's
wait_line() {
  for _ in $(seq "${2:-200}"); do
    grep -q "$1" "$work/out" && return 0
    kill -0 "$probe_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no line '$1'"
}

# window TITLE: waits for the visible window, prints its id.
window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

# press TITLE KEY: focuses the window and sends the key through the X server.
press() {
  local id
  id="$(window "$1")" || fail "no window '$1'"
  [ -n "$id" ] || fail "no window '$1'"
  xdotool windowfocus --sync "$id" || fail "cannot focus '$1'"
  sleep 0.3
  xdotool key "$2"
}

# start_sim_expecting_image SIM: a 300-byte image at $work/image.bin and the simulated
# device SIM on the link $work/com2, expecting that image; returns once it is ready
# (sim_pid its process, its report in $work/sim.out).
start_sim_expecting_image() {
  head -c 300 /dev/urandom >"$work/image.bin"
  "$1" --link "$work/com2" --expect "$work/image.bin" --ready-file "$work/ready" \
    >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  local _
  for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
  [ -s "$work/ready" ] || fail "korvanto-sim did not start"
}

# stop_sim_expect_full_run: stops the simulated device (sim_pid, its report in
# $work/sim.out) and expects the panel tests' whole run: erase, write and verify of a
# 300-byte image, lock bits, every pause long enough and the flash as the image.
stop_sim_expect_full_run() {
  local sim_status
  kill -TERM "$sim_pid"
  wait "$sim_pid"
  sim_status=$?
  sim_pid=""
  [ "$sim_status" = 0 ] || fail "korvanto-sim ended with $sim_status"
  local line
  for line in '^CMD n=1 code=0x12 name=erase result=ok$' \
    '^CMD n=2 code=0x04 name=write data=300 result=ok$' \
    '^CMD n=3 code=0x08 name=verify data=300 result=ok$' \
    '^CMD n=4 code=0xe0 name=lock-bits result=ok$' \
    '^SUMMARY .* shortfalls=0 ' '^EXPECT flash matches '; do
    grep -q "$line" "$work/sim.out" || fail "simulator: expected '$line'"
  done
}
