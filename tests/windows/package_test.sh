#!/usr/bin/env bash
# The Windows download as cpack makes it from the build: korvanto-VERSION-windows.zip
# holds exactly Korvanto.exe, korvanto-cli.exe (the built programs, byte for byte) and
# README.txt, which Windows editors read (UTF-8 with its mark, CR LF) and which says in
# German and in English how to run each program and what korvanto-cli's exit statuses
# mean. VERSION is the one korvanto-cli.exe reports.
#
# Usage: package_test.sh BUILD_DIR. Inside the Wine harness (korvanto-cli.exe --version).
set -u
build="$1"
fail() {
  echo "package_test: $*" >&2
  exit 1
}
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || fail "not inside the Wine harness (scripts/test-windows)"
work="$(mktemp -d "${TMPDIR:-/tmp}/korvanto-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT

version="$(wine "$build/korvanto-cli.exe" --version | sed -n 's/^korvanto-cli \([0-9.]*\) .*/\1/p')"
[ -n "$version" ] || fail "korvanto-cli.exe --version names no version"
zip="korvanto-$version-windows.zip"
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
[ -f "$work/$zip" ] || fail "no $zip: $(ls "$work")"

listing="$(cd "$work" && cmake -E tar tf "$zip" | sort | paste -sd ' ')"
[ "$listing" = "Korvanto.exe README.txt korvanto-cli.exe" ] || fail "$zip holds: $listing"
mkdir "$work/x"
(cd "$work/x" && cmake -E tar xf "../$zip") || fail "cannot unpack $zip"
for exe in Korvanto.exe korvanto-cli.exe; do
  cmp -s "$work/x/$exe" "$build/$exe" || fail "$exe in the zip is not the built one"
done

readme="$work/x/README.txt"
[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "README.txt has no UTF-8 mark"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has lines without CR LF"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "README.txt is not UTF-8"
text="$(tr -d '\r' <"$readme")"
german="$(sed -n '/^DEUTSCH$/,/^ENGLISH$/p' <<<"$text")"
english="$(sed -n '/^ENGLISH$/,$p' <<<"$text")"
[ -n "$german" ] && [ -n "$english" ] || fail "README.txt lacks its DEUTSCH or ENGLISH part"
# each part: both programs, how to start them, every exit status with its meaning
check_part() {
  local name="$1" part="$2" word
  shift 2
  for word in Korvanto.exe korvanto-cli.exe "korvanto-cli.exe --port COM2" "$@"; do
    grep -qF -- "$word" <<<"$part" || fail "the $name part of README.txt does not say '$word'"
  done
}
check_part German "$german" "Doppelklick" "Rückgabewert" \
  "  0  jede verlangte Aktion" "  1  eine Aktion meldete einen Fehler; die folgenden liefen trotzdem" \
  "  2  Aufruf falsch; nichts wurde geöffnet oder gesendet" "  3  der Port ließ sich nicht öffnen" \
  "  4  ein Abbild wurde abgelehnt" "  5  der Hinweis vor dem Schreibschutz"
check_part English "$english" "double click" "Exit status" \
  "  0  every requested job returned TRUE" "  1  a job reported a failure; the jobs after it still ran" \
  "  2  usage error; nothing was opened or sent" "  3  the port could not be opened or set up" \
  "  4  an image was refused" "  5  the lock-bits notice could not be answered"
# each part: the installer and its silent switch, any COM number for korvanto-cli, and
# how an adapter gets one of the panel's four numbers in the Device Manager
check_part German "$german" "korvanto-$version-setup.exe /S" "Deinstallieren.exe\" /S" \
  "COM1 bis COM256" "Anschlusseinstellungen" "Erweitert" "COM-Anschlussnummer"
check_part English "$english" "korvanto-$version-setup.exe /S" "Deinstallieren.exe\" /S" \
  "COM1 to COM256" "Port Settings" "Advanced" "COM Port Number"
echo "package_test: $zip holds Korvanto.exe, korvanto-cli.exe and README.txt"
