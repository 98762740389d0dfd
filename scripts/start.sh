#!/usr/bin/env bash
# Builds everything and starts the tool. Installs what is missing first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
for preset in native windows; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

source scripts/wine-env.sh
wine_start
trap wine_stop EXIT
echo "saveedit-cli.exe show demo/Save1.rxdata (under Wine):"
LC_ALL=zh_CN.UTF-8 wine build/windows/bin/saveedit-cli.exe show demo/Save1.rxdata
