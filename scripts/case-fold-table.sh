#!/usr/bin/env bash
# Remakes src/core/text/CaseFoldTable.cpp from the installed Qt's case folding. A test
# compares the table with Qt's folding of every code point, so a Qt with other tables shows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -fPIC -O1 "$root/scripts/case-fold-table.cpp" -o "$work/case-fold-table" \
  $(pkg-config --cflags --libs Qt6Core)
"$work/case-fold-table" >"$root/src/core/text/CaseFoldTable.cpp"
