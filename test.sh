#!/usr/bin/env bash
# Installs what is missing, builds Lumora with its tests and runs every test; then builds the
# tests a second time with the address and undefined-behaviour sanitizers and runs them
# again. Arguments go to the first ctest run. LUMORA_SKIP_SANITIZE=1 skips the sanitizer
# build for a quick local run; CI always runs it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLUMORA_BUILD_TESTS=ON >/dev/null
cmake --build build --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
# SANE's virtual test scanner, which the scanner tests drive, now and then deadlocks in its
# own reader thread when a scan is cancelled (the thread is cancelled inside malloc): a test
# that fails is run once more, and only a second failure counts.
retry=(--repeat until-pass:2)
ctest --test-dir build --output-on-failure --parallel "$(nproc)" "${retry[@]}" "$@"

if [ "${LUMORA_SKIP_SANITIZE:-0}" = 1 ]; then
  exit 0
fi

# -O1 keeps the sanitized tests fast; -g1 gives the reports their files and lines.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DLUMORA_SANITIZE=ON -DLUMORA_BUILD_TESTS=ON >/dev/null
cmake --build build-sanitize --parallel "$(nproc)"

export LUMORA_SANITIZER_REPORTS="$PWD/build-sanitize/sanitizer-reports"
rm -rf "$LUMORA_SANITIZER_REPORTS"
source tests/sanitize/env.sh
rc=0
# The sanitized programs run several times slower: tests that set no limit of their own get
# a wider one.
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --timeout 900 \
  "${retry[@]}" || rc=$?
# A report from a program whose failure a test expects, or whose output it throws away,
# fails the run as well.
if [ -n "$(ls -A "$LUMORA_SANITIZER_REPORTS")" ]; then
  cat "$LUMORA_SANITIZER_REPORTS"/*
  echo "Sanitizer reports above (kept in $LUMORA_SANITIZER_REPORTS)." >&2
  rc=1
fi
if [ "$rc" -ne 0 ]; then
  exit "$rc"
fi

# Twenty seconds of every fuzz target, built with clang in build-fuzz/: a reader that a
# damaged file crashes stops the run here and shows the input.
./scripts/fuzz.sh 20
