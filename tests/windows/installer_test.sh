#!/usr/bin/env bash
# The installer korvanto-VERSION-setup.exe under Wine, as an administrator's script runs
# it:
#   - a silent install (/S) puts Korvanto.exe, korvanto-cli.exe (the built ones, byte
#     for byte), README.txt and the uninstaller into C:\Program Files\Korvanto, and a
#     Start-menu folder "Korvanto" for all users: the entry "Korvanto" starts the panel
#     with its icon, the command-prompt entry finds korvanto-cli without its folder
#     (run here with /c for /k, from another folder);
#   - the system's list of programs names it as the version block does (name, version,
#     publisher, icon), with the strings that uninstall it;
#   - the installed korvanto-cli.exe and Korvanto.exe each erase, write and verify the
#     simulated device (the panel by wine_panel_test.sh's run case);
#   - the silent uninstall (the list's QuietUninstallString) leaves no file, folder,
#     shortcut or registry entry that names Korvanto: the prefix then names Korvanto
#     exactly where it did before the install (the harness's own port links).
#
# Usage: installer_test.sh SETUP_EXE BUILD_DIR INSPECT_EXE KORVANTO_SIM. Inside the Wine
# harness.
set -u
setup="$1"
build="$2"
inspect_exe="$3"
sim="$4"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=wine-env.sh
. "$here/wine-env.sh"

fail() {
  echo "installer_test: $*" >&2
  exit 1
}
[ -n "${KORVANTO_WINE_HARNESS:-}" ] || fail "not inside the Wine harness (scripts/test-windows)"
[ -x "$sim" ] || fail "no korvanto-sim at $sim"
work="$(mktemp -d "${TMPDIR:-/tmp}/korvanto-installer.XXXXXX")"
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  wine_port_unlink 2
  rm -rf "$work"
}
trap cleanup EXIT

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvanto'
dir="$WINEPREFIX/drive_c/Program Files/Korvanto"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvanto"
prompt_link="$menu/Eingabeaufforderung für korvanto-cli.lnk"

# traces: every file or folder of the prefix (and desktop entry of the machine's own
# home, which Wine's menu builder would make) and every registry key or value that names
# Korvanto. The registry as the server holds it (its files on disk lag behind).
traces() {
  local hive
  (cd "$WINEPREFIX" && find . -iname '*korvanto*' | sort)
  find "${XDG_DATA_HOME:-$HOME/.local/share}" "${XDG_CONFIG_HOME:-$HOME/.config}" \
    -iname '*korvanto*' 2>/dev/null | sort
  for hive in HKLM HKCU; do
    wine reg export "$hive" "$work/$hive.reg" /y >/dev/null 2>&1 || fail "cannot export $hive"
    iconv -f UTF-16 -t UTF-8 "$work/$hive.reg" | tr -d '\r' | grep -i korvanto | sed "s/^/$hive /" | sort
  done
}

# link_field LNK NAME: a string of a shell link (its target's path from the link info;
# the arguments, the working folder and the icon from its string data), as Windows keeps
# them in the file.
link_field() {
  perl -e '
    local $/; open(my $f, "<:raw", $ARGV[0]) or die; my $d = <$f>;
    my $flags = unpack("V", substr($d, 20, 4)); my $pos = 76; my %s;
    $pos += 2 + unpack("v", substr($d, $pos, 2)) if $flags & 0x1;
    if ($flags & 0x2) {
      my ($size, $head, $lflags) = unpack("VVV", substr($d, $pos, 12));
      my $base = unpack("V", substr($d, $pos + 16, 4));
      ($s{target}) = unpack("Z*", substr($d, $pos + $base)) if $lflags & 0x1;
      $pos += $size;
    }
    for my $name (qw(name relative workdir arguments icon)) {
      my $bit = {name => 0x4, relative => 0x8, workdir => 0x10, arguments => 0x20, icon => 0x40}->{$name};
      next unless $flags & $bit;
      my $n = unpack("v", substr($d, $pos, 2)); $pos += 2;
      my $bytes = ($flags & 0x80) ? 2 * $n : $n;
      my $text = substr($d, $pos, $bytes); $pos += $bytes;
      if ($flags & 0x80) { require Encode; $text = Encode::encode("UTF-8", Encode::decode("UTF-16LE", $text)); }
      $text =~ s/\0+$//; # Wine counts the closing NUL as well
      $s{$name} = $text;
    }
    $s{iconindex} = unpack("l<", substr($d, 56, 4));
    print $s{$ARGV[1]} // "";
  ' "$1" "$2"
}

# reg_value NAME: a value of the uninstall key.
reg_value() {
  wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

[ -f "$setup" ] || fail "no installer at $setup"
[ ! -e "$dir" ] && [ ! -e "$menu" ] || fail "Korvanto is installed before the test"
traces >"$work/before"

# --- Silent install -------------------------------------------------------------------
wine "$setup" /S >"$work/setup.out" 2>&1 || fail "the silent install ended with $?: $(cat "$work/setup.out")"
[ "$(cd "$dir" && ls | paste -sd ' ')" = "Deinstallieren.exe Korvanto.exe README.txt korvanto-cli.exe" ] ||
  fail "C:\\Program Files\\Korvanto holds: $(ls "$dir" 2>&1)"
for file in Korvanto.exe korvanto-cli.exe; do
  cmp -s "$dir/$file" "$build/$file" || fail "$file is not the built one"
done
cmp -s "$dir/README.txt" "$here/../../res/win32/README.txt" || fail "README.txt is not the program's"
[ "$(cd "$menu" && ls | paste -sd '|')" = "Eingabeaufforderung für korvanto-cli.lnk|Korvanto.lnk" ] ||
  fail "the Start-menu folder holds: $(ls "$menu" 2>&1)"
for field in target:'C:\Program Files\Korvanto\Korvanto.exe' icon:'C:\Program Files\Korvanto\Korvanto.exe' \
  iconindex:0; do
  got="$(link_field "$menu/Korvanto.lnk" "${field%%:*}")"
  [ "$got" = "${field#*:}" ] || fail "the entry Korvanto: ${field%%:*} is '$got', expected '${field#*:}'"
done

# The list of programs, as the version block has it (korvanto-cli.exe reports the same
# version).
version="$(wine "$dir/korvanto-cli.exe" --version | sed -n 's/^korvanto-cli \([0-9.]*\) .*/\1/p')"
for field in DisplayName:Korvanto DisplayVersion:"$version" Publisher:Korvanto-Projekt \
  DisplayIcon:'C:\Program Files\Korvanto\Korvanto.exe,0' \
  UninstallString:'"C:\Program Files\Korvanto\Deinstallieren.exe"' \
  QuietUninstallString:'"C:\Program Files\Korvanto\Deinstallieren.exe" /S'; do
  got="$(reg_value "${field%%:*}")"
  [ "$got" = "${field#*:}" ] || fail "the list of programs: ${field%%:*} is '$got', expected '${field#*:}'"
done

# --- The command-prompt entry finds korvanto-cli without its folder --------------------
args="$(link_field "$prompt_link" arguments)"
[ "$(link_field "$prompt_link" target)" = 'C:\windows\system32\cmd.exe' ] ||
  fail "the command-prompt entry starts '$(link_field "$prompt_link" target)'"
[ "${args:0:3}" = '/k ' ] || fail "the command prompt does not stay open: $args"
# A batch file's line reaches cmd as it stands, as the entry's does (wine would quote it).
printf 'cmd.exe /c %s\r\n' "${args:3}" >"$work/entry.bat"
(cd "$work" && wine cmd /c entry.bat) </dev/null >"$work/entry.out" 2>&1
grep -qF 'Aufruf: korvanto-cli' "$work/entry.out" ||
  fail "the command-prompt entry does not reach korvanto-cli: $args: $(cat "$work/entry.out")"

# --- The installed programs program the simulated device -------------------------------
head -c 67 /dev/zero | tr '\0' '\2' >"$work/blink.bin"
"$sim" --link "$work/com2" --ready-file "$work/ready" --stream-settle 5000 --expect "$work/blink.bin" \
  </dev/null >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/ready" ] && break; sleep 0.1; done
[ -s "$work/ready" ] || fail "korvanto-sim did not start"
wine_port_link 2 "$work/com2" || fail "cannot link COM2"
(cd "$work" && wine 'C:\Program Files\Korvanto\korvanto-cli.exe' -p COM2 --erase --write blink.bin \
  --verify blink.bin) </dev/null >"$work/cli.out" 2>&1 || fail "the installed korvanto-cli.exe ended with $?: $(cat "$work/cli.out")"
kill -TERM "$sim_pid"
wait "$sim_pid"
sim_pid=
wine_port_unlink 2
grep -q '^EXPECT flash matches ' "$work/sim.out" && grep -q '^SUMMARY commands=3 stray=0 ' "$work/sim.out" ||
  fail "korvanto-cli.exe did not program the device: $(cat "$work/sim.out")"
"$here/wine_panel_test.sh" run openbox "$dir/Korvanto.exe" "$inspect_exe" "$sim" ||
  fail "the installed Korvanto.exe did not program the device"

# --- Silent uninstall --------------------------------------------------------------------
# The uninstaller runs from a copy of itself in the temporary folder and returns at once.
# The list's QuietUninstallString is "PROGRAM" /S (checked above).
quiet="$(reg_value QuietUninstallString)"
uninstaller="${quiet#\"}"
wine "${uninstaller%%\"*}" /S </dev/null >"$work/uninstall.out" 2>&1 || fail "the uninstall ended with $?"
for _ in $(seq 300); do [ -e "$dir" ] || [ -e "$menu" ] || break; sleep 0.1; done
traces >"$work/after"
diff "$work/before" "$work/after" >"$work/left" || fail "the uninstall left behind:
$(cat "$work/left")"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall key is still there"
echo "installer_test: installs, runs and uninstalls cleanly"
