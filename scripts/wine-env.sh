# Sourced by the scripts that run Windows programs: the project's own Wine
# prefix inside the build folder, a Chinese locale, and one persistent
# wineserver for the whole run (a wineserver started by a plain `wine` call
# would inherit that call's output pipes and hold up whoever captures them).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="$root/build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
WINESERVER="$(command -v wineserver || echo /usr/lib/wine/wineserver)"

wine_start() {
  mkdir -p "$root/build"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "wine: creating the prefix in build/wineprefix"
    LC_ALL=zh_CN.UTF-8 wine wineboot -i >/dev/null 2>&1 </dev/null || true
    "$WINESERVER" -w
  fi
  LC_ALL=zh_CN.UTF-8 "$WINESERVER" -p >/dev/null 2>&1 </dev/null
  # The first program of a session starts Wine's background services, which
  # keep the output pipes they inherit; let them inherit nothing.
  LC_ALL=zh_CN.UTF-8 wine cmd /c exit >/dev/null 2>&1 </dev/null || true
}

wine_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
}
