#!/usr/bin/env bash
# Writes the demo: demo/Save1.rxdata, a save as the game writes it (twelve
# dumps: the party with 123456 magic coins, three actors, items, switches
# and variables, some values past the default scripts' limits), and
# demo/Data/, the game's data that names them (items, weapons, armours,
# actors, switches, variables, maps). Both come from the tests' Ruby
# fixture scripts, so the demo is what the tests check.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ruby "$here/../tests/fixtures/make_model_saves.rb" "$work/model"
ruby "$here/../tests/fixtures/make_saves.rb" "$work/saves" >/dev/null
cp "$work/model/model_small.rxdata" "$here/Save1.rxdata"
rm -rf "$here/Data"
cp -r "$work/saves/game/Data" "$here/Data"
echo "wrote $here/Save1.rxdata and $here/Data"
