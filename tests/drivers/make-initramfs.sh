#!/usr/bin/env bash
# Packs the guest's initramfs: static busybox, the modules of the unpacked kernel in
# KERNEL_DIR/modules (loaded in the order of guest-modules.txt) and guest-init.sh as
# /init. Usage: make-initramfs.sh KERNEL_DIR OUT
set -euo pipefail
kernel=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in cpio /bin/busybox; do
  if ! command -v "$tool" >/dev/null; then
    echo "make-initramfs: $tool is missing (scripts/setup installs it)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/dev" "$work/proc" "$work/sys" "$work/modules"
cp /bin/busybox "$work/bin/busybox"
cp "$kernel"/modules/*.ko "$work/modules/"
grep -v '^#' "$here/guest-modules.txt" >"$work/modules/order"
cp "$here/guest-init.sh" "$work/init"
chmod 755 "$work/init"
(cd "$work" && find . | cpio -o -H newc --quiet) >"$out.part"
mv "$out.part" "$out"
