#!/usr/bin/env bash
# The station's file where it cannot be written: on a file system mounted read-only, and
# on a full one (a tmpfs of 1 MiB filled up), both in a mount namespace of this test's
# own, so that nothing of the machine is mounted. Each run stops before any port opens,
# with exit status 6 and a German message naming the file and the cause, and the
# simulated device gets nothing; the station's file is not changed. A disk that fills up
# while a chip is sent stops the station after that chip, which is named with its record.
# Usage: station_fs_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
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
fail() { echo "station_fs_test: $*"; exit 1; }

head -c 64 /dev/urandom >"$tmp/fw.bin"
"$build/korvanto-sim" --link "$tmp/com2" --ready-file "$tmp/ready" >"$tmp/sim.out" &
sim_pid=$!
for _ in $(seq 100); do [ -e "$tmp/ready" ] && break; sleep 0.1; done
[ -e "$tmp/ready" ] || fail "the simulated device did not start"
mkdir "$tmp/mnt"

# Runs the script (bash) in a mount namespace of its own with a tmpfs on $tmp/mnt.
in_namespace() {
  unshare --mount --propagation private bash -euo pipefail -c "
    mount -t tmpfs -o size=1m tmpfs '$tmp/mnt'
    $1" || return
}
cli="KORVANTO_COM2='$tmp/com2' LC_ALL=C.UTF-8 '$build/korvanto-cli' --erase --write '$tmp/fw.bin'"
cli+=" --serial 0x7FC:u32le --station '$tmp/mnt/station.sqlite'"

# Read-only: a station that worked, then the file system mounted read-only.
status=0
in_namespace "
  $cli --serial-start 1 >/dev/null 2>&1
  sha256sum '$tmp/mnt/station.sqlite' >'$tmp/before'
  mount -o remount,ro '$tmp/mnt'
  $cli >'$tmp/ro.out' 2>'$tmp/ro.err' || echo \$? >'$tmp/ro.status'
  sha256sum --check --quiet '$tmp/before'" || status=$?
[ "$status" = 0 ] || fail "the namespace's steps failed ($status)"
cat "$tmp/ro.err"
[ "$(cat "$tmp/ro.status")" = 6 ] || fail "read-only: status $(cat "$tmp/ro.status"), not 6"
file="$tmp/mnt/station.sqlite"
named='Die Station „'"$file"'“ '
if ! grep -qF "$named" "$tmp/ro.err" || ! grep -q "schreibgeschützt" "$tmp/ro.err"; then
  fail "read-only: no message naming the file and the cause"
fi
grep -q "Nichts wurde geöffnet oder gesendet." "$tmp/ro.err" || fail "read-only: not said that nothing was sent"

# Full: a new station's file, and a station that worked, on a file system filled up.
for kind in new used; do
  status=0
  in_namespace "
    [ $kind = new ] || $cli --serial-start 1 >/dev/null 2>&1
    head -c 2M /dev/zero >'$tmp/mnt/filler' 2>/dev/null || true
    $cli --serial-start 100 >'$tmp/$kind.out' 2>'$tmp/$kind.err' || echo \$? >'$tmp/$kind.status'" ||
    status=$?
  [ "$status" = 0 ] || fail "the namespace's steps failed ($status)"
  cat "$tmp/$kind.err"
  [ "$(cat "$tmp/$kind.status")" = 6 ] || fail "full ($kind): status $(cat "$tmp/$kind.status"), not 6"
  if ! grep -qF "$named" "$tmp/$kind.err" || ! grep -q "voll" "$tmp/$kind.err"; then
    fail "full ($kind): no message naming the file and the cause"
  fi
done

# Full after a chip was sent: the disk fills up during the chip's erase pause, so its
# outcome cannot be written. The run names the chip with all its record held and stops
# (status 6); its number stays taken: the next run, with room again, takes the next one.
status=0
in_namespace "
  $cli --serial-start 1 >/dev/null 2>&1
  commands=\$(grep -c '^CMD ' '$tmp/sim.out')
  $cli >'$tmp/late.out' 2>'$tmp/late.err' &
  late=\$!
  for _ in \$(seq 500); do
    [ \$(grep -c '^CMD ' '$tmp/sim.out') -gt \$commands ] && break
    sleep 0.01
  done
  head -c 2M /dev/zero >'$tmp/mnt/filler' 2>/dev/null || true
  wait \$late || echo \$? >'$tmp/late.status'
  rm '$tmp/mnt/filler'
  $cli >'$tmp/next.out' 2>'$tmp/next.err' || true" || status=$?
cat "$tmp/next.err"
[ "$status" = 0 ] || fail "the namespace's steps failed ($status)"
cat "$tmp/late.err"
[ "$(cat "$tmp/late.status")" = 6 ] || fail "full later: status $(cat "$tmp/late.status"), not 6"
grep -q 'ließ sich nicht schreiben; es hätte gehalten:' "$tmp/late.err" ||
  fail "full later: the chip is not named with its record"
grep -q '"serial":2,.*"status":"sent"' "$tmp/late.err" || fail "full later: the record shown is not the chip's"
grep -q 'Seine Nummer 2 bleibt vergeben' "$tmp/late.err" || fail "full later: not said that the number stays taken"
grep -q 'mit der Seriennummer 3\.' "$tmp/next.out" || fail "the next run did not take number 3: $(cat "$tmp/next.out")"

kill "$sim_pid"
wait "$sim_pid" || true
sim_pid=""
cat "$tmp/sim.out"
# The five runs that worked sent one erase and one write each; nothing else came.
[ "$(grep -c '^CMD ' "$tmp/sim.out")" = 10 ] || fail "the device got more than the five runs that worked"
echo "station_fs_test: read-only and full file systems stop the station before a chip"
