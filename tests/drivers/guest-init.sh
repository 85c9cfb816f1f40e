#!/bin/busybox sh
# shellcheck shell=dash
# The guest's first process: loads the modules, mounts the host's root (read-only, over
# virtio-9p) at /host with this guest's /dev, /proc, /sys, its own /run and its own
# scratch space /dev/shm, then runs each line that arrives on the console as a command
# and ends its output with "@@END <status>". The host's /tmp and homes stay visible: a
# build tree may lie there.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
echo 1 >/proc/sys/kernel/printk
while read -r name; do
  [ -f "/modules/$name.ko" ] && insmod "/modules/$name.ko"
done </modules/order
mkdir -p /host
mount -t 9p -o trans=virtio,version=9p2000.L,ro host /host
mount --bind /dev /host/dev
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t tmpfs run /host/run
mkdir -m 1777 /host/run/lock
mkdir -p /host/dev/shm
mount -t tmpfs -o mode=1777 shm /host/dev/shm
stty -F /dev/ttyS0 raw -echo
echo "@@READY" >/dev/ttyS0
while read -r line; do
  eval "$line"
  echo "@@END $?"
done </dev/ttyS0 >/dev/ttyS0 2>&1
