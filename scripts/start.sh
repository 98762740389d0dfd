#!/usr/bin/env bash
# Builds the tool, saveedit.exe, and only what it needs, then starts it under
# Wine. Without a display it runs on a virtual screen instead and saves a
# screenshot of the window. Installs what is missing first. (scripts/test.sh
# builds everything.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target saveedit

if [ -z "${DISPLAY:-}" ]; then
  echo "No display: running the window on a virtual screen."
  exec bash scripts/screenshot.sh "$root/build/saveedit-window.png"
fi

source scripts/wine-env.sh
wine_start
trap wine_stop EXIT
echo "Starting saveedit.exe (a demo save is in demo/Save1.rxdata)."
"$WINE_RUN" build/windows/bin/saveedit.exe
