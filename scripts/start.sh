#!/usr/bin/env bash
# Builds everything and starts the tool, saveedit.exe, under Wine. Without a
# display it runs on a virtual screen instead and saves a screenshot of the
# window. Installs what is missing first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

if [ -z "${DISPLAY:-}" ]; then
  echo "No display: running the window on a virtual screen."
  exec bash scripts/screenshot.sh "$root/build/saveedit-window.png"
fi

source scripts/wine-env.sh
wine_start
trap wine_stop EXIT
echo "Starting saveedit.exe (a demo save is in demo/Save1.rxdata)."
"$WINE_RUN" build/windows/bin/saveedit.exe
