#!/usr/bin/env bash
# screenshot.sh LUMORA FOLDER OUTPUT.png
# Starts Lumora under a virtual display, answers the language question of a first run,
# waits for the splash to pass and saves a screenshot of the screen.
set -euo pipefail
lumora="$1"
folder="$2"
output="$3"

"$lumora" "$folder" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# A first run asks for the language: take the first one offered.
for _ in $(seq 1 30); do
  if window=$(xdotool search --name '^Language Setup$' 2>/dev/null | head -n 1) && [ -n "$window" ]; then
    xdotool windowfocus --sync "$window" key --window "$window" Return || true
    break
  fi
  if xdotool search --name '^Lumora v' >/dev/null 2>&1 && ! kill -0 "$pid" 2>/dev/null; then
    break
  fi
  sleep 0.2
done
sleep 3 # the splash stands for two seconds
import -window root "$output"
