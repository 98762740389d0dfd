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

# Saves of the fields and set benchmarks:
#   OUTDIR/big_model.rxdata    about 60 MB: the dumps the game writes (actors,
#                              items, 5000 switches and variables) and the
#                              big map's tile data
#   OUTDIR/big_model.a.changes, .b.changes   500 changes each (items,
#                              switches, variables, actor stats), a
#                              FIELD=VALUE a line; b gives the
#                              same fields other values
#   OUTDIR/many_actors.rxdata  hostile: 2.2 M small Game_Actor objects in
#                              the party's dump, each with its own symbol
#   OUTDIR/many_variables.rxdata  hostile: 2 M variables
#   OUTDIR/actors_1m.rxdata, actors_2m.rxdata  hostile: 1 M and 2 M
#                              Game_Actors of one @level each in
#                              Game_Actors' @data, about 8 and 16 MB
#   OUTDIR/deep.rxdata         a small save and one more dump of 20,000
#                              arrays, each in an 'I' wrapper: the deepest
#                              the reader reads
#   OUTDIR/repeated_key.rxdata  hostile: 20 M pairs of one key in the
#                              party's @items, about 76 MiB (Marshal.load
#                              takes it: the last value stays)
%w[Game_Switches Game_Variables Game_Actors].each { |n| Object.const_set(n, Class.new(SaveObject)) }

def model_actor(id, level)
  list = Array.new(101, 0)
  (2..99).each { |l| list[l] = list[l - 1] + (10 + id) * l * 3 }
  Game_Actor.new(actor_id: id, name: "角色#{id}".b, character_name: '019-Thief04'.b, character_hue: 0,
                 class_id: id, level: level, exp: list[level] + 5, exp_list: list, skills: [1],
                 hp: 300, sp: 40, maxhp_plus: 0, maxsp_plus: 0, str_plus: 0, dex_plus: 0,
                 agi_plus: 0, int_plus: 0, states: [], hidden: false)
end

def model_dumps(switches:, variables:, map:)
  rng = Random.new(3)
  actors = (1..8).map { |id| model_actor(id, 10 + id) }
  items = (1..300).to_h { |id| [id, rng.rand(0..99)] }
  [[['019-Thief04'.b, 0]], 40 * 3725, Game_System.new(save_count: 7),
   Game_Switches.new(data: [nil] + Array.new(switches) { |i| i.odd? }),
   Game_Variables.new(data: [nil] + Array.new(variables) { |i| i % 1000 }),
   Game_Actors.new(data: [nil] + actors),
   Game_Party.new(actors: actors.first(4), gold: 300, steps: 4321, items: items,
                  weapons: items.first(100).to_h, armors: items.first(100).to_h),
   map]
end

File.open(File.join(out, 'big_model.rxdata'), 'wb') do |f|
  model_dumps(switches: 5000, variables: 5000,
              map: Game_Map.new(map_id: 3, data: Table.new(("\x80\x01".b * 256) * (60 << 11))))
    .each { |o| Marshal.dump(o, f) }
end
rng = Random.new(17)
changes = {}
changes[%w[item weapon armor].sample(random: rng) + ":#{rng.rand(1..300)}"] = rng.rand(1..99) while changes.size < 200
changes["switch:#{rng.rand(1..5000)}"] = true while changes.size < 320
changes["variable:#{rng.rand(1..5000)}"] = rng.rand(1000..99_999) while changes.size < 440
changes["actor:#{rng.rand(1..8)}.#{%w[hp sp maxhp_plus maxsp_plus str_plus dex_plus agi_plus int_plus].sample(random: rng)}"] =
  rng.rand(1..999) while changes.size < 500
File.write(File.join(out, 'big_model.a.changes'), changes.map { |k, v| "#{k}=#{v}\n" }.join)
# b: other values of the same size class, so each run of a or b writes
File.write(File.join(out, 'big_model.b.changes'),
           changes.map { |k, v| "#{k}=#{v == true ? false : v + 1}\n" }.join)

# Each actor's instance variable its own symbol, so that the walk's symbol
# table grows with them. Written byte by byte: Ruby itself takes gigabytes
# to hold 2.2 M objects of as many shapes.
def w_long(n) = Marshal.dump(n).byteslice(3..)
def sym(name) = ":#{w_long(name.bytesize)}#{name}".b

File.open(File.join(out, 'many_actors.rxdata'), 'wb') do |f|
  head(40).each { |o| Marshal.dump(o, f) }
  count = 2_200_000
  # Symbols 0 Game_Party, 1 @actors, 2 @gold, 3 @steps, 4 @members, 5 Game_Actor.
  f.write("\x04\x08o#{sym('Game_Party')}#{w_long(4)}#{sym('@actors')}[#{w_long(0)}" \
          "#{sym('@gold')}i#{w_long(300)}#{sym('@steps')}i#{w_long(1)}#{sym('@members')}[#{w_long(count)}".b)
  count.times do |i|
    f.write("o#{i.zero? ? sym('Game_Actor') : ";#{w_long(5)}".b}#{w_long(1)}#{sym("@l#{i.to_s(36)}")}i#{w_long(i & 63)}".b)
  end
end
File.open(File.join(out, 'many_variables.rxdata'), 'wb') do |f|
  model_dumps(switches: 100, variables: 2_000_000, map: Game_Map.new(map_id: 3)).each { |o| Marshal.dump(o, f) }
end

# Millions of actors as Ruby writes them: after the first, each is 'o', a
# link to the class's symbol, one instance variable (a link to its name's
# symbol) and a Fixnum: 8 bytes an actor.
{ 'actors_1m' => 1_000_000, 'actors_2m' => 2_000_000 }.each do |name, count|
  File.open(File.join(out, "#{name}.rxdata"), 'wb') do |f|
    model_dumps(switches: 100, variables: 100, map: Game_Map.new(map_id: 3)).each_with_index do |o, i|
      o = Game_Actors.new(data: [nil] + Array.new(count) { |id| Game_Actor.new(level: id % 99 + 1) }) if i == 5
      Marshal.dump(o, f)
    end
  end
end

# OUTDIR/party_24m.rxdata: the twelve dumps the game writes, 8 actors of
# whom 4 are in the party (the save screen's pictures and the player's
# graphic theirs) and a map of 24 MiB: a change of who is in the party
# beside a money change of a new size.
%w[Game_SelfSwitches Game_Screen Game_Troop Game_Player].each { |n| Object.const_set(n, Class.new(SaveObject)) }
File.open(File.join(out, 'party_24m.rxdata'), 'wb') do |f|
  actors = (1..8).map { |id| model_actor(id, 10 + id) }
  party = actors.first(4)
  [party.map { |a| [a.instance_variable_get(:@character_name), 0] }, 40 * 3725, Game_System.new(save_count: 7),
   Game_Switches.new(data: [nil] + Array.new(100) { |i| i.odd? }), Game_Variables.new(data: [nil] + Array.new(100, 0)),
   Game_SelfSwitches.new(data: {}), Game_Screen.new(brightness: 255), Game_Actors.new(data: [nil] + actors),
   Game_Party.new(actors: party, gold: 300, steps: 1, items: { 1 => 3 }, weapons: {}, armors: {}),
   Game_Troop.new(enemies: []), Game_Map.new(map_id: 3, data: Table.new(("\x80\x01".b * 256) * (24 << 11))),
   Game_Player.new(x: 1, y: 1, character_name: '019-Thief04'.b, character_hue: 0)].each { |o| Marshal.dump(o, f) }
end

File.open(File.join(out, 'deep.rxdata'), 'wb') do |f|
  model_dumps(switches: 100, variables: 100, map: Game_Map.new(map_id: 3)).each { |o| Marshal.dump(o, f) }
  f.write("\x04\x08".b + "I[\x06".b * 20_000 + "I[\x00\x00".b + "\x00".b * 20_000)
end

File.open(File.join(out, 'repeated_key.rxdata'), 'wb') do |f|
  model_dumps(switches: 100, variables: 100, map: Game_Map.new(map_id: 3)).each do |o|
    next Marshal.dump(o, f) unless o.is_a?(Game_Party)

    o.instance_variable_set(:@items, { 7 => 1 })
    one = "{#{w_long(1)}i#{w_long(7)}i#{w_long(1)}".b
    bytes = Marshal.dump(o)
    raise 'the party holds its items once' unless bytes.scan(one).size == 1

    f.write(bytes.sub(one, "{#{w_long(20_000_000)}".b + "i#{w_long(7)}i#{w_long(1)}".b * 20_000_000))
  end
end
