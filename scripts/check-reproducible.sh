#!/usr/bin/env bash
# Builds the release saveedit.exe from this tree in two folders of different
# names and checks that both give the same bytes: no folder name or build
# time may get into the program. usage: check-reproducible.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sums=()
for folder in "$work/a" "$work/another-folder/星砂 source"; do
  mkdir -p "$folder"
  # The tree as it stands, committed or not, without what builds made.
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$folder"
  else
    find . \( -path ./build -o -path ./dist \) -prune -o -type f -print0 | xargs -0 cp --parents -t "$folder"
  fi
  (cd "$folder" && cmake --preset windows-release >/dev/null && cmake --build --preset windows-release >/dev/null)
  sums+=("$(sha256sum "$folder/build/windows-release/bin/saveedit.exe" | cut -d' ' -f1)")
done
if [ "${sums[0]}" = "${sums[1]}" ]; then
  echo "reproducible: saveedit.exe built in two folders is the same, sha256 ${sums[0]}"
else
  echo "NOT reproducible: saveedit.exe differs between two folders (${sums[0]} / ${sums[1]})" >&2
  exit 1
fi
