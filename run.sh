#!/usr/bin/env bash
# Installs what is missing, builds Lumora (Release) and runs it on a folder of MP3 albums,
# or on the bundled sample collection when no folder is given.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --parallel "$(nproc)"

folder="${1:-sample}"
if [ ! -d "$folder" ]; then
  echo "run.sh: no such folder: $folder" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/lumora "$folder"
fi

# No display: write the output of the folder with the batch mode, and show the window on a
# virtual display to keep a picture of it.
output="$PWD/lumora-out"
rm -rf "$output"
build/bin/lumora "$folder" --output "$output"
echo "No display here: the batch mode wrote the output of $folder into $output"
screenshot="$PWD/lumora-screenshot.png"
xvfb-run -a -s "-screen 0 800x700x24" scripts/screenshot.sh build/bin/lumora "$folder" "$screenshot"
echo "Lumora's window ran on a virtual display; its screenshot is $screenshot"
