# Writes the two saves the summary benchmark reads:
#   OUTDIR/big_map.rxdata      about 60 MB, its bulk the map's tile data: one
#                              long user-dumped Table, as real saves have
#   OUTDIR/many_objects.rxdata about 14 MB of small arrays, strings, hashes,
#                              objects and links
# usage: ruby bench/make_bench_saves.rb OUTDIR
require 'fileutils'

class SaveObject
  def initialize(**ivars) = ivars.each { |k, v| instance_variable_set("@#{k}", v) }
end
%w[Game_System Game_Party Game_Actor Game_Map Game_Event].each { |n| Object.const_set(n, Class.new(SaveObject)) }

class Table
  def initialize(bytes) = (@bytes = bytes)
  def _dump(_level) = [3, @bytes.bytesize / 2, 1, 1, @bytes.bytesize / 2].pack('V5') + @bytes
end

def actors = [Game_Actor.new(name: '阿尔西斯'.b, level: 12), Game_Actor.new(name: '巴兹'.b, level: 10)]

def head(frames) = [[['019-Thief04'.b, 0]], frames, Game_System.new(save_count: 7)]

out = ARGV.fetch(0)
FileUtils.mkdir_p(out)
File.open(File.join(out, 'big_map.rxdata'), 'wb') do |f|
  head(40 * 3725).each { |o| Marshal.dump(o, f) }
  Marshal.dump(Game_Party.new(actors: actors, gold: 300, steps: 4321), f)
  Marshal.dump(Game_Map.new(map_id: 3, data: Table.new(("\x80\x01".b * 256) * (60 << 11))), f)
end
srand(7)
events = (1..75_000).to_h do |id|
  name = "EV#{id}".b
  [id, Game_Event.new(id: id, name: name, x: rand(100), y: rand(100), pages: [[1, 2, 3], { 'a'.b => name }],
                      list: Array.new(8) { |i| [i, "text #{i}".b, i.odd?, nil, 1.5] })]
end
File.open(File.join(out, 'many_objects.rxdata'), 'wb') do |f|
  head(40).each { |o| Marshal.dump(o, f) }
  Marshal.dump(Game_Party.new(actors: actors, gold: 300, steps: 1), f)
  Marshal.dump(Game_Map.new(map_id: 3, events: events), f)
end
