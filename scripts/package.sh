#!/usr/bin/env bash
# Builds the Windows release and packs it for players as
# dist/saveedit-<version>.zip: saveedit.exe, the Chinese guide 使用说明.txt
# (UTF-8 with a byte-order mark and Windows line ends, so that Notepad on
# Windows 7 shows it), the picture of the window of more changes the guide
# names (更多修改.png) and SHA256SUMS. The same commit gives the same zip:
# the program is built reproducibly and every entry carries the commit's
# time (or SOURCE_DATE_EPOCH when set). usage: package.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
cmake --preset windows-release >/dev/null
cmake --build --preset windows-release

version="$(sed -n 's/^#define SAVEEDIT_VERSION_TEXT "\(.*\)"$/\1/p' engine/base/version.h)"
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 946684800)}"
stage="build/package"
rm -rf "$stage"
mkdir -p "$stage" dist
cp build/windows-release/bin/saveedit.exe "$stage/"
{ printf '\xEF\xBB\xBF'; sed 's/$/\r/' "docs/使用说明.txt"; } >"$stage/使用说明.txt"
cp "docs/更多修改.png" "$stage/"
(cd "$stage" && sha256sum saveedit.exe 使用说明.txt 更多修改.png >SHA256SUMS)

zip="dist/saveedit-$version.zip"
python3 scripts/make-zip.py "$zip" "$epoch" "$stage/saveedit.exe" "$stage/使用说明.txt" "$stage/更多修改.png" \
  "$stage/SHA256SUMS"
echo "packed $zip ($(stat -c %s "$zip") bytes; saveedit.exe $(stat -c %s "$stage/saveedit.exe") bytes)"
echo "sha256 $(sha256sum "$zip" | cut -d' ' -f1)"
