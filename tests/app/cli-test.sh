#!/usr/bin/env bash
# cli-test.sh VERSION MAN_DIR PROGRAM...
# The command line every program shares: --help and -h, --version, a wrong option; and each
# program's manual page, which renders without warnings and names every option of --help.
set -uo pipefail
version="$1"
man_dir="$2"
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/check.sh"

# Help and version need no display, not even for the program that has a window.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" >"$work/out" 2>"$work/err"; }

for program in "$@"; do
  name=$(basename "$program")

  run "$program" --help
  check "$name --help exits 0" test $? -eq 0
  check "$name --help prints the usage on stdout" grep -q "^Usage: $name " "$work/out"
  check "$name --help documents the exit status" grep -q "^Exit status:" "$work/out"
  check "$name --help writes nothing on stderr" test ! -s "$work/err"
  cp "$work/out" "$work/help"
  run "$program" -h
  check "$name -h is --help" cmp -s "$work/out" "$work/help"

  run "$program" --version
  check "$name --version exits 0" test $? -eq 0
  check "$name --version names the program and version" \
    test "$(cat "$work/out")" = "$name (Lumora) $version"

  run "$program" --no-such-option
  check "$name: a wrong option exits 2" test $? -eq 2
  check "$name: a wrong option prints nothing on stdout" test ! -s "$work/out"
  check "$name: a wrong option is named on stderr" \
    test "$(head -n1 "$work/err")" = "$name: unknown option --no-such-option"
  check "$name: a wrong option prints the usage on stderr" grep -q "^Usage: $name " "$work/err"

  page="$man_dir/$name.1"
  groff -man -ww -z "$page" 2>"$work/groff"
  check "$name.1 renders" test $? -eq 0
  check "$name.1 renders without warnings" test ! -s "$work/groff"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' 'SEE ALSO'; do
    check "$name.1 has $section" grep -qx "\.SH \"\?$section\"\?" "$page"
  done
  # troff writes a minus as "\-"; the page's text with plain dashes.
  sed 's/\\-/-/g' "$page" >"$work/page"
  # Readings and choices go by the program's own names ("classic"); older names that scripts
  # may still pass are taken but not offered.
  check "$name --help and $name.1 offer no \"specified\"" \
    test "$(grep -ciw specified "$work/help" "$work/page" | grep -vc ':0$')" -eq 0
  for option in $(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u); do
    check "$name.1 describes $option" grep -q -- "$option" "$work/page"
  done
done

finish cli
