#pragma once
// What the game's data files hold that the editor uses: names by id, and
// an actor's final level and parameters, a class's weapons and armours.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// UTF-8, invalid sequences made U+FFFD, each cut at 256 bytes first; by id.
using NamesById = std::map<std::int64_t, std::string>;

// An RGSS Table: cells of int16, x fastest, then y, then z.
struct GameTable {
  std::int32_t xsize = 0, ysize = 0, zsize = 0;
  std::vector<std::int16_t> cells;  // xsize * ysize * zsize of them
  std::optional<std::int16_t> at(std::int32_t x, std::int32_t y, std::int32_t z = 0) const;
};

struct GameActor {
  std::string name;  // as the names above; empty when it has none
  std::optional<std::int64_t> finalLevel;
  // @parameters, (maxhp, maxsp, str, dex, agi, int) by level 0..99, when
  // it is a whole Table.
  std::optional<GameTable> parameters;
};

struct GameClass {
  std::string name;  // as the names above; empty when it has none
  // The weapon and armour ids of its @weapon_set and @armor_set: what an
  // actor of the class may wear (sorted, once each; the integers that fit
  // 32 bits, as ids do).
  std::vector<std::int32_t> weaponSet, armorSet;
};
