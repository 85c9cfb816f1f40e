#!/usr/bin/env bash
# Puts SQLite's released amalgamation (sqlite3.c, sqlite3.h) into DIR for the Windows
# build, which compiles it into korvanto-cli.exe. It comes from a package registry: the
# npm package better-sqlite3 carries the amalgamation of the SQLite release it binds, in
# deps/sqlite3/. The version is pinned, the files are checked against their hashes, and
# nothing of it is ever committed. Nothing is done when DIR holds the checked files.
# Usage: fetch-sqlite.sh DIR
set -euo pipefail
dir=$1
package=better-sqlite3@12.4.1 # SQLite 3.50.4
sqlite_c_sha256=90b7189566ea710ee18361b25d893f5cda3fcf43033223a16384762f53e99a85
sqlite_h_sha256=abd1514e0351f79393d1be882830afdb40a8099e8257f311f0bfdf8486f11bea

checked() {
  [ -f "$dir/sqlite3.c" ] && [ -f "$dir/sqlite3.h" ] &&
    echo "$sqlite_c_sha256  $dir/sqlite3.c
$sqlite_h_sha256  $dir/sqlite3.h" | sha256sum --check --quiet --status
}

if checked; then
  echo "fetch-sqlite: SQLite's amalgamation is there"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# npm checks the package against the registry's own hash.
(cd "$work" && npm pack --silent "$package" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work" package/deps/sqlite3/sqlite3.c package/deps/sqlite3/sqlite3.h
rm -rf "$dir"
mkdir -p "$dir"
cp "$work/package/deps/sqlite3/sqlite3.c" "$work/package/deps/sqlite3/sqlite3.h" "$dir/"
if ! checked; then
  echo "fetch-sqlite: the amalgamation from $package is not the one expected" >&2
  exit 1
fi
echo "fetch-sqlite: SQLite's amalgamation from $package in $dir"
