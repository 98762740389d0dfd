#!/usr/bin/env bash
# Writes the demo: demo/Save1.rxdata, a save as the game writes it (twelve
# dumps: the party with 123456 magic coins, three actors, items, switches
# and variables, some values past the default scripts' limits), and
# demo/Data/, the game's data that names them (items, weapons, armours,
# actors, switches, variables, maps, skills, classes). Both come from the
# tests' Ruby fixture scripts, so the demo is what the tests check.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ruby "$here/../tests/fixtures/make_model_saves.rb" "$work/model"
ruby "$here/../tests/fixtures/make_saves.rb" "$work/saves" >/dev/null
cp "$work/model/model_small.rxdata" "$here/Save1.rxdata"
rm -rf "$here/Data"
cp -r "$work/saves/game/Data" "$here/Data"
# The tests' data names one item, weapon and armour with broken bytes; the
# demo gives them a name players can read.
ruby -e '
  module RPG; end
  ARGV.each do |path|
    begin
      list = Marshal.load(File.binread(path))
    rescue ArgumentError => e  # a class of the data not defined yet: a plain one will do
      raise unless e.message =~ /undefined class\/module RPG::(\w+)/
      RPG.const_set($1, Class.new)
      retry
    end
    list.compact.each do |entry|
      name = entry.instance_variable_get(:@name)
      next unless name.is_a?(String) && !name.dup.force_encoding("UTF-8").valid_encoding?
      entry.instance_variable_set(:@name, "星砂之心".b)
    end
    File.binwrite(path, Marshal.dump(list))
  end' "$here/Data/Items.rxdata" "$here/Data/Weapons.rxdata" "$here/Data/Armors.rxdata"
echo "wrote $here/Save1.rxdata and $here/Data"
