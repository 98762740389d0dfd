#!/usr/bin/env bash
# Starts saveedit.exe under Wine on a virtual screen, waits for its window
# and saves a picture of it.
# usage: [SAVEEDIT_DPI=144] screenshot.sh [OUT.png [SAVE [more TAB]]]
# SAVEEDIT_DPI: the display's DPI (96 is 100%, 144 is 150%).
# SAVE: a save the window opens. more TAB: the picture is of the window of
# more changes, opened by its button, on tab TAB (0 物品 ... 5 变量).
# (build/windows must be built; scripts/start.sh does that.)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/saveedit-window.png}"
save="${2:-}"
more_tab=""
if [ "${3:-}" = more ]; then more_tab="${4:-0}"; fi
source "$root/scripts/wine-env.sh"

dpi="${SAVEEDIT_DPI:-96}"
set_dpi() {
  "$WINE_RUN" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null
}

xvfb_start
wine_start
set_dpi "$dpi"
if [ -n "$save" ]; then
  "$WINE_RUN" "$root/build/windows/bin/saveedit.exe" "$("$WINE_RUN" winepath -w "$save" 2>/dev/null </dev/null)" >/dev/null 2>&1 </dev/null &
else
  "$WINE_RUN" "$root/build/windows/bin/saveedit.exe" >/dev/null 2>&1 </dev/null &
fi
app=$!
cleanup() {
  kill "$app" 2>/dev/null || true
  [ "$dpi" = 96 ] || set_dpi 96
  wine_stop
  xvfb_stop
}
trap cleanup EXIT

# The main window's caption ends in BETA; the window of more changes names
# the save's file.
caption=BETA
if [ -n "$save" ]; then
  if [ -n "$more_tab" ]; then
    "$WINE_RUN" "$root/build/windows/bin/screenshot_driver.exe" more "$more_tab" </dev/null >/dev/null
    caption="$(basename "$save")\""
  else
    "$WINE_RUN" "$root/build/windows/bin/screenshot_driver.exe" open </dev/null >/dev/null
  fi
fi
# Wait for the window under its final caption, then read where it is.
geometry=""
for _ in $(seq 1 600); do
  geometry="$(xwininfo -root -tree 2>/dev/null | grep -F "$caption" | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1 || true)"
  [ -n "$geometry" ] && break
  sleep 0.1
done
[ -n "$geometry" ] || { echo "the window did not appear" >&2; exit 1; }
# The first paint follows the first show; a window image without text would
# only show the ground, so wait until the picture has its dark text pixels.
for _ in $(seq 1 100); do
  import -window root -crop "$geometry" +repage "$out"
  dark="$(convert "$out" -threshold 20% -format '%[fx:round((1-mean)*w*h)]' info:)"
  [ "$dark" -gt 500 ] && break
  sleep 0.1
done
echo "screenshot of the window ($geometry) saved as $out"
