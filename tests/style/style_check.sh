#!/usr/bin/env bash
# The house style over the whole source tree, as a test:
#   style_check.sh format ROOT   every C++ source and header as the project's
#                                .clang-format lays it out (clang-format --dry-run)
#   style_check.sh shell ROOT    every shell script free of shellcheck warnings
# Files are the ones git tracks (and the new ones it does not ignore); outside a git
# checkout, every file below ROOT but the build folders.
set -euo pipefail

what=${1:?format or shell}
root=${2:?source root}
cd "$root"

sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -type f ! -path './build*' ! -path './.git/*' ! -path './.cache/*' | sed 's|^\./||'
  fi
}

# A shell script: named *.sh, or a shell in its first line, or a shellcheck shell directive.
is_shell() {
  case "$1" in
  *.sh) return 0 ;;
  esac
  [ -f "$1" ] || return 1
  head -n 1 "$1" | grep -qE '^#!(/usr)?/bin/(env )?(ba)?sh\b|^# shellcheck shell='
}

files=()
case $what in
format)
  while IFS= read -r f; do
    case "$f" in *.cpp | *.h) [ -f "$f" ] && files+=("$f") ;; esac
  done < <(sources)
  [ ${#files[@]} -gt 0 ] || { echo "no C++ sources found below $root" >&2; exit 1; }
  clang-format --style=file --dry-run --Werror "${files[@]}"
  echo "style: ${#files[@]} C++ files laid out as .clang-format says"
  ;;
shell)
  while IFS= read -r f; do
    is_shell "$f" && files+=("$f")
  done < <(sources)
  [ ${#files[@]} -gt 0 ] || { echo "no shell scripts found below $root" >&2; exit 1; }
  shellcheck --severity=warning --external-sources "${files[@]}"
  echo "style: ${#files[@]} shell scripts without shellcheck warnings"
  ;;
*)
  echo "usage: style_check.sh format|shell ROOT" >&2
  exit 2
  ;;
esac
