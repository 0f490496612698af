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

# Until the main window is built, show what the analysis finds in every MP3 file.
echo "Analysing the MP3 files in $folder:"
find "$folder" -maxdepth 2 -type f -iname '*.mp3' -print0 | sort -z | xargs -0 -r build/bin/lumora-info
