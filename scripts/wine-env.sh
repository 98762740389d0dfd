# Sourced by the scripts that run Windows programs: the project's own Wine
# prefix inside the build folder, a Chinese locale, and one persistent
# wineserver for the whole run (a wineserver started by a plain `wine` call
# would inherit that call's output pipes and hold up whoever captures them).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$root/build/wineprefix"
WINE_RUN="$root/scripts/wine-run"  # wine with the locale and settings of the project
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

wine_start() {
  mkdir -p "$root/build"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix in build/wineprefix"
    "$WINE_RUN" wineboot -i >/dev/null 2>&1 </dev/null || true
    "$WINESERVER" -w
  fi
  LC_ALL=zh_CN.UTF-8 "$WINESERVER" -p >/dev/null 2>&1 </dev/null || true  # may be running already
  # The first program of a session starts Wine's background services, which
  # keep the output pipes they inherit; let them inherit nothing.
  "$WINE_RUN" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

wine_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
}

# A virtual screen for the window tests and screenshots: 1024 x 768, on the
# first free display number from :90 on. Sets DISPLAY.
xvfb_start() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 </dev/null &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 1 300); do
    xwininfo -root >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}

xvfb_stop() {
  if [ -n "${XVFB_PID:-}" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
  XVFB_PID=""
}
