#!/usr/bin/env bash
# Builds and runs every test: the engine tests natively, again under
# AddressSanitizer and UBSan, the Windows build under Wine (the window on a
# virtual screen), a check that the release build is reproducible, and a
# minute of fuzzing each of the four fuzz targets. Installs what is missing first.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh || exit 1

status=0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

for preset in native native-asan windows; do
  echo "== build: $preset"
  { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset"; } || exit 1
done

for preset in native native-asan; do
  echo "== tests: $preset"
  ctest --preset "$preset" 2>&1 | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done

echo "== tests: windows, under Wine (the window on Xvfb)"
source scripts/wine-env.sh
xvfb_start || exit 1
wine_start
ctest --preset windows 2>&1 | tee -a "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
wine_stop
xvfb_stop

echo "== release: saveedit.exe built in two folders gives the same bytes"
reproducible=0
if bash scripts/check-reproducible.sh; then reproducible=1; else status=1; fi

fuzzed=0
if bash scripts/fuzz.sh "${SAVEEDIT_FUZZ_SECONDS:-60}"; then fuzzed=4; else status=1; fi

# One closing line for everything: each CTest entry, the reproducibility
# check and the four fuzz runs.
awk -v extra="$((fuzzed + reproducible))" '/tests failed out of/ { total += $NF; failed += $(NF-5) }
     END { printf "%d passed, %d failed\n", total - failed + extra, failed + 5 - extra }' "$log"
exit $status
