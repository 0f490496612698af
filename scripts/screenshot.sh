#!/usr/bin/env bash
# scripts/screenshot.sh LUMORA FOLDER WINDOW.png [PAGE.png [TITLE]]
# scripts/screenshot.sh --docs
#
# Shows Lumora's window on FOLDER on the display in DISPLAY (run.sh gives it a virtual one),
# answers the language question of a first run with English, waits for the splash to pass
# and saves a picture of the window in WINDOW.png. With PAGE.png it then writes the output
# of FOLDER with the batch mode and saves the page of one title (number TITLE, default 1) as
# PNG.
#
# Both start from clean settings: the program runs as a copy in a temporary folder, where it
# keeps its settings file, with a temporary XDG_CONFIG_HOME, so nothing of the user's
# settings shows in the pictures.
#
# --docs makes the pictures of the README from the sample collection with the build in
# build/ on a virtual display of its own: docs/lumora-window.png and docs/lumora-page.png.
set -euo pipefail

if [ "${1:-}" = "--docs" ]; then
  self=$(realpath "$0")
  cd "$(dirname "$self")/.."
  if [ ! -x build/bin/lumora ]; then
    echo "screenshot.sh: build/bin/lumora is missing; build it first (./run.sh)" >&2
    exit 1
  fi
  # Title 4 of the sample, "Abendstern", has a background picture of its own.
  exec xvfb-run -a -s "-screen 0 800x700x24" "$self" build/bin/lumora sample \
    docs/lumora-window.png docs/lumora-page.png 4
fi

if [ $# -lt 3 ] || [ $# -gt 5 ]; then
  echo "usage: scripts/screenshot.sh LUMORA FOLDER WINDOW.png [PAGE.png [TITLE]]" >&2
  echo "       scripts/screenshot.sh --docs" >&2
  exit 2
fi
lumora="$1"
folder="$2"
window_png="$3"
page_png="${4:-}"
title="${5:-1}"

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A copy of the program in a folder of its own starts without settings: it keeps them
# beside itself. What it ships with is linked in from the build tree's or the installed
# layout.
program_dir=$(dirname "$(realpath "$lumora")")
mkdir -p "$work/bin" "$work/config"
cp "$(realpath "$lumora")" "$work/bin/lumora"
for file in language.cfg libmpegdll.so mklogo c2bin; do
  for place in "$program_dir" "$program_dir/../share/lumora" "$program_dir/../lib/lumora"; do
    if [ -e "$place/$file" ]; then
      ln -s "$(realpath "$place/$file")" "$work/bin/$file"
      break
    fi
  done
done
export XDG_CONFIG_HOME="$work/config"
lumora="$work/bin/lumora"

"$lumora" "$folder" &
pid=$!

# A first run asks for the language: type the first letter of English, which chooses it in
# the list, and confirm. Then wait for the main window.
main_window=""
answered=""
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "screenshot.sh: Lumora ended before its window showed" >&2
    exit 1
  fi
  dialog=$(xdotool search --onlyvisible --name '^Language Setup$' 2>/dev/null | head -n 1) || true
  if [ -n "$dialog" ] && [ "$dialog" != "$answered" ]; then
    xdotool windowfocus --sync "$dialog" type --window "$dialog" E 2>/dev/null || true
    xdotool key --window "$dialog" Return 2>/dev/null || true
    answered="$dialog"
  fi
  if main_window=$(xdotool search --onlyvisible --name '^Lumora v' 2>/dev/null | head -n 1) &&
    [ -n "$main_window" ] && [ -z "$(xdotool search --onlyvisible --name '^Language Setup$' 2>/dev/null)" ]; then
    break
  fi
  main_window=""
  sleep 0.2
done
if [ -z "$main_window" ]; then
  echo "screenshot.sh: Lumora's window did not show" >&2
  exit 1
fi
sleep 3 # the splash stands for two seconds
import -window "$main_window" -strip "$window_png"
echo "window: $window_png"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""

# The page comes from the batch mode with the settings the window started with, so its
# texts are English too.
if [ -n "$page_png" ]; then
  "$lumora" "$folder" --output "$work/out" 2>"$work/batch.log" || {
    cat "$work/batch.log" >&2
    exit 1
  }
  # Each title's files are named by its number through the collection.
  page_bmp=$(find "$work/out" -name '*.bmp' | awk -F/ '{ print $NF "\t" $0 }' | sort | cut -f2 |
    sed -n "${title}p")
  if [ -z "$page_bmp" ]; then
    echo "screenshot.sh: the output of $folder has no page $title" >&2
    exit 1
  fi
  convert "$page_bmp" -strip "$page_png"
  echo "page: ${page_bmp#"$work/out/"} -> $page_png"
fi

