#!/usr/bin/env bash
# Unpacks the Debian kernel that the real-driver tests boot into DIR (never installs it):
#   DIR/vmlinux    the uncompressed kernel (boots about twice as fast under TCG)
#   DIR/modules/   the modules named in guest-modules.txt, uncompressed
#   DIR/package    the package's name; nothing is done when it names the current one
# Usage: fetch-kernel.sh DIR
set -euo pipefail
dir=$1
here=$(cd "$(dirname "$0")" && pwd)

package=$(apt-cache depends linux-image-amd64 |
  sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*\)$/\1/p' | head -n 1)
if [ -z "$package" ]; then
  echo "fetch-kernel: apt-cache names no linux-image package for linux-image-amd64" >&2
  exit 1
fi
if [ -f "$dir/vmlinux" ] && [ "$(cat "$dir/package" 2>/dev/null)" = "$package" ]; then
  echo "fetch-kernel: $package is there"
  exit 0
fi

rm -rf "$dir"
mkdir -p "$dir/deb" "$dir/modules"
(cd "$dir/deb" && apt-get download "$package")
dpkg-deb -x "$dir"/deb/*.deb "$dir/root"

# The bzImage holds the kernel as an xz stream: decompress from its magic bytes on.
vmlinuz=$(find "$dir/root/boot" -name 'vmlinuz-*' | head -n 1)
offset=$(LC_ALL=C grep -m 1 -obUaP '\xFD7zXZ\x00' "$vmlinuz" | cut -d: -f1 | head -n 1)
tail -c +$((offset + 1)) "$vmlinuz" >"$dir/vmlinux.xz"
xz -dc --single-stream "$dir/vmlinux.xz" >"$dir/vmlinux"
rm "$dir/vmlinux.xz"

# Only the modules the guest loads; a module built into the kernel has no file.
grep -v '^#' "$here/guest-modules.txt" | while read -r name; do
  file=$(find "$dir/root/lib/modules" -name "$name.ko" -o -name "$name.ko.xz" | head -n 1)
  case $file in
    "") echo "fetch-kernel: $name is built in" ;;
    *.xz) xz -dc "$file" >"$dir/modules/$name.ko" ;;
    *) cp "$file" "$dir/modules/$name.ko" ;;
  esac
done
rm -rf "$dir/root" "$dir/deb"
echo "$package" >"$dir/package"
echo "fetch-kernel: $package unpacked into $dir"
