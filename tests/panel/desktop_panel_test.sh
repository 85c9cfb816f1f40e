#!/usr/bin/env bash
# The real program on a Wayland desktop: the compositor weston (its X11 backend inside a
# private Xvfb, so that xdotool gives it real pointer and keyboard input) with its own
# socket in a private runtime folder, korvanto-sim on COM2, a Wayland session's
# environment (XDG_SESSION_TYPE=wayland, no QT_QPA_PLATFORM).
#
# MODE x11: DISPLAY and WAYLAND_DISPLAY are both set. The panel comes up on X11, the Info
#   box opens centred over the panel, a run programs the simulated device (its
#   lock-bits notice closed with Return), "beenden" ends the program.
# MODE wayland: WAYLAND_DISPLAY alone. The panel runs on Wayland. A click on the frame's
#   maximize area, a maximize and a full-screen request of the compositor (Super+Shift+M,
#   Super+Shift+F) do not end the program: the panel returns to its own size. A click on
#   the frame's minimize area does not lose the window: it is shown again. Then a run
#   programs the simulated device; its lock-bits notice, a message box, survives a
#   maximize request of the compositor as well. "beenden" ends the program.
# Usage: desktop_panel_test.sh MODE PROBE SIM
set -u
. "$(dirname "$0")/../support/x11.sh"
mode="$1"
probe="$2"
sim="$3"
work="$(mktemp -d)"
# The runtime folder holds weston's socket, whose path must stay short: under /tmp.
runtime="$(mktemp -d /tmp/korvanto-wl.XXXXXX)"
socket="korvanto-test-$$"
xvfb_pid=""
weston_pid=""
probe_pid=""
sim_pid=""
cleanup() {
  [ -n "$probe_pid" ] && kill "$probe_pid" 2>/dev/null
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null
    wait "$weston_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work" "$runtime"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "desktop_panel_test ($mode): $*" >&2
  echo "--- probe output:" >&2; cat "$work/out" >&2 2>/dev/null
  echo "--- probe errors:" >&2; tail -n 20 "$work/err" >&2 2>/dev/null
  echo "--- weston:" >&2; tail -n 5 "$work/weston.log" >&2 2>/dev/null
  echo "--- simulator:" >&2; cat "$work/sim.out" >&2 2>/dev/null
  exit 1
}
case "$mode" in x11 | wayland) ;; *) fail "unknown mode '$mode'" ;; esac

start_sim_expecting_image "$sim"

start_xvfb "$work"
chmod 0700 "$runtime"
# --idle-time=0: the screen is never locked while the test waits.
XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman --no-config \
  --idle-time=0 --socket="$socket" --width=1024 --height=768 --log="$work/weston.log" \
  >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 100); do [ -S "$runtime/$socket" ] && break; sleep 0.1; done
[ -S "$runtime/$socket" ] || fail "weston did not start"
sleep 1 # its shell takes the screen

mkdir -p "$work/home"
(
  export HOME="$work/home" XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket"
  export XDG_SESSION_TYPE=wayland KORVANTO_COM2="$work/com2"
  unset QT_QPA_PLATFORM XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
  [ "$mode" = wayland ] && unset DISPLAY
  # Under AddressSanitizer: whole allocation stacks. Mesa's EGL, which Qt's Wayland
  # platform starts, has frames without frame pointers; the fast unwinder stops there and
  # the leak suppressions could not see whose memory it is.
  [ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"
  exec "$probe" /ERASE /WRITE /VERIFY /LOCK "$work/image.bin"
) >"$work/out" 2>"$work/err" &
probe_pid=$!

wait_line '^READY$' 300
count() { grep -c "$1" "$work/out"; }
# wait_after N PATTERN: a line matching PATTERN after the probe's first N lines; sets
# found_at to that line's number.
wait_after() {
  local k
  for _ in $(seq 100); do
    k=$(tail -n +"$(($1 + 1))" "$work/out" | grep -n -m 1 "$2" | cut -d: -f1)
    if [ -n "$k" ]; then
      found_at=$(($1 + k))
      return 0
    fi
    kill -0 "$probe_pid" 2>/dev/null || fail "the program ended (waiting for '$2')"
    sleep 0.1
  done
  fail "no line '$2'"
}
lines() { wc -l <"$work/out"; }
at() { grep "^AT $1 " "$work/out" | head -n 1; }
read -r _ _ _ _ info_gx info_gy < <(at info)
read -r _ _ exec_x exec_y exec_gx exec_gy < <(at execute)
read -r _ _ close_x close_y close_gx close_gy < <(at close)
read -r _ _ frame_t frame_r _ < <(grep '^FRAME ' "$work/out")
read -r _ width height < <(grep '^SIZE ' "$work/out" | head -n 1)

# finish_run CLICK_X CLICK_Y: "ausführen" clicked; the lock-bits notice that the run
# shows is closed with Return (on Wayland after a maximize request of the compositor,
# which the box must refuse as the panel does); the run ends.
finish_run() {
  local n
  n=$(lines)
  xdotool mousemove "$1" "$2" click 1
  wait_after "$n" '^RUN-START$'
  wait_after "$n" '^BOX-SHOWN Achtung$'
  if [ "$mode" = x11 ]; then
    press "Achtung" Return
  else
    sleep 1 # the compositor has made the new box the active window
    xdotool key super+shift+m
    wait_after "$n" '^BOX-STATE maximized$'
    wait_after "$found_at" '^BOX-STATE normal$'
    sleep 0.5
    kill -0 "$probe_pid" 2>/dev/null || fail "the program ended after the box's maximize"
    xdotool key Return
  fi
  for _ in $(seq 300); do grep -q '^RUN-END$' "$work/out" && break; sleep 0.1; done
  grep -q '^RUN-END$' "$work/out" || fail "the run did not end"
}
finish_program() { # CLICK_X CLICK_Y of "beenden"
  xdotool mousemove "$1" "$2" click 1
  for _ in $(seq 100); do kill -0 "$probe_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$probe_pid" 2>/dev/null && fail "\"beenden\" did not end the program"
  wait "$probe_pid"
  local status=$?
  probe_pid=""
  [ "$status" = 0 ] || fail "the program ended with $status"
  grep -qx 'EXIT 0' "$work/out" || fail "no EXIT 0"
}

if [ "$mode" = x11 ]; then
  grep -qx 'PLATFORM xcb' "$work/out" || fail "the panel is not on X11"
  panel_id="$(window "Steuerung Programmiergerät")"
  [ -n "$panel_id" ] || fail "no panel on the X server"
  xdotool mousemove "$info_gx" "$info_gy" click 1
  info_id="$(window "Info über Korvanto")"
  [ -n "$info_id" ] || fail "no Info box on the X server"
  # Where the X server has the two windows: the centres agree up to the halves' rounding.
  centre() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
      /Width:/ {w = $2} /Height:/ {h = $2} END {print 2 * x + w, 2 * y + h}'
  }
  read -r px py < <(centre "$panel_id")
  read -r ix iy < <(centre "$info_id")
  dx=$((px - ix)) dy=$((py - iy))
  [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] ||
    fail "the Info box is not centred over the panel (twice the centres: $px,$py and $ix,$iy)"
  press "Info über Korvanto" Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Info über Korvanto$' >/dev/null 2>&1 || break
    sleep 0.1
  done
  sleep 0.5
  finish_run "$exec_gx" "$exec_gy"
  finish_program "$close_gx" "$close_gy"
else
  grep -qx 'PLATFORM wayland' "$work/out" || fail "the panel is not on Wayland"
  # pointer_at X Y [TRIES]: moves the pointer there; prints the next position the panel's
  # window reports, fails (status 1) when it reports none.
  pointer_at() {
    local n
    n=$(count '^POINTER ')
    xdotool mousemove "$1" "$2"
    for _ in $(seq "${3:-20}"); do
      if [ "$(count '^POINTER ')" -gt "$n" ]; then
        grep '^POINTER ' "$work/out" | tail -n 1 | cut -d' ' -f2-
        return 0
      fi
      sleep 0.1
    done
    return 1
  }
  # locate: where the panel's window is on the screen (a Wayland client cannot know):
  # the pointer goes over the screen until the window reports it, and the origin found
  # must hold for a second position; sets ox, oy.
  locate() {
    local x y lx ly
    # Where it was last, first.
    if [ -n "${ox:-}" ] && read -r lx ly < <(pointer_at $((ox + 7)) $((oy + 7)) 5) &&
      [ "$lx $ly" = "7 7" ]; then
      return 0
    fi
    for y in $(seq 40 110 760); do
      for x in $(seq 20 110 1020); do
        read -r lx ly < <(pointer_at "$x" "$y" 2) || continue
        ox=$((x - lx)) oy=$((y - ly))
        read -r lx ly < <(pointer_at $((x + 3)) $((y + 3))) || continue
        [ "$((x + 3 - lx))" = "$ox" ] && [ "$((y + 3 - ly))" = "$oy" ] && return 0
      done
    done
    fail "the panel's window is nowhere on the screen"
  }
  # back_to_normal N WHAT: after the probe's first N lines the window took the state
  # WHAT, went back to the normal state and has its own size again.
  back_to_normal() {
    wait_after "$1" "^STATE $2\$"
    wait_after "$found_at" '^STATE normal$'
    sleep 1
    kill -0 "$probe_pid" 2>/dev/null || fail "the program ended after '$2'"
    [ "$(grep '^SIZE ' "$work/out" | tail -n 1)" = "SIZE $width $height" ] ||
      fail "not back to its own size after '$2'"
  }
  [ "$frame_t" -gt 0 ] || fail "the panel has no frame on Wayland"
  # The buttons Qt draws at the frame's top right: close, maximize, minimize.
  frame_right() { echo $((ox + width + frame_r)); }
  button_y() { echo $((oy - frame_t + frame_t / 2)); }

  locate
  n=$(lines)
  xdotool mousemove "$(($(frame_right) - 40))" "$(button_y)" click 1
  back_to_normal "$n" maximized
  for key in super+shift+m:maximized super+shift+f:fullscreen; do
    locate
    n=$(lines)
    # A click on the version line (no control) makes the panel the active window.
    xdotool mousemove $((ox + 20)) $((oy + 5)) click 1
    sleep 0.3
    xdotool key "${key%%:*}"
    back_to_normal "$n" "${key#*:}"
  done
  # Moving the pointer over the panel repaints it: a surface of the wrong size ends
  # the program here.
  locate
  xdotool mousemove $((ox + exec_x)) $((oy + exec_y)) sleep 0.3 mousemove $((ox + 5)) $((oy + 5))
  sleep 0.5
  kill -0 "$probe_pid" 2>/dev/null || fail "the program ended on a repaint"

  n=$(lines)
  shown=$(count '^SHOWN$')
  xdotool mousemove "$(($(frame_right) - 64))" "$(button_y)" click 1
  wait_after "$n" '^STATE minimized$'
  for _ in $(seq 50); do [ "$(count '^SHOWN$')" -gt "$shown" ] && break; sleep 0.1; done
  [ "$(count '^SHOWN$')" -gt "$shown" ] || fail "the minimized panel was not shown again"
  sleep 1
  locate

  finish_run $((ox + exec_x)) $((oy + exec_y))
  locate
  finish_program $((ox + close_x)) $((oy + close_y))
fi

[ -z "$(find "$work/home" -mindepth 1 -print -quit)" ] || fail "files written: $(find "$work/home" -mindepth 1)"
stop_sim_expect_full_run
echo "desktop_panel_test ($mode): passed"
