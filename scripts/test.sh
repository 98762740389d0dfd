#!/usr/bin/env bash
# Builds both presets and runs every test: natively, then the Windows build
# under Wine. Installs what is missing first.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh || exit 1

status=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

for preset in native windows; do
  echo "== build: $preset"
  { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; } || exit 1
done

echo "== tests: native"
ctest --preset native 2>&1 | tee -a "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

echo "== tests: windows, under Wine (the window on Xvfb)"
source scripts/wine-env.sh
xvfb_start || exit 1
wine_start
ctest --preset windows 2>&1 | tee -a "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
wine_stop
xvfb_stop

# One closing line for both runs.
awk '/tests failed out of/ { total += $NF; failed += $(NF-5) }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$log"
exit $status
