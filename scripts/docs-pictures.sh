#!/usr/bin/env bash
# Takes the pictures in docs/ anew: the main window with a save open at
# 100 % and 150 %, and the window of more changes on each of its tabs (at
# 100 %, and its first tab at 150 %), on a copy of the demo (demo/: a save
# and the game's data that names its rows). 更多修改.png, the first tab at
# 100 %, goes into the release zip.
# usage: docs-pictures.sh   (build/windows must be built)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
game="$(mktemp -d)"
trap 'rm -rf "$game"' EXIT
cp -r demo/Data demo/Save1.rxdata "$game/"

shot() { bash scripts/screenshot.sh "$@" >/dev/null; echo "  $1"; }
SAVEEDIT_DPI=96 shot "docs/window-100-percent.png" "$game/Save1.rxdata"
SAVEEDIT_DPI=144 shot "docs/window-150-percent.png" "$game/Save1.rxdata"
tabs=(物品 武器 防具 角色 开关 变量)
for i in "${!tabs[@]}"; do
  SAVEEDIT_DPI=96 shot "docs/更多修改-${tabs[$i]}.png" "$game/Save1.rxdata" more "$i"
done
SAVEEDIT_DPI=144 shot "docs/更多修改-150-percent.png" "$game/Save1.rxdata" more 0
cp "docs/更多修改-物品.png" "docs/更多修改.png"
