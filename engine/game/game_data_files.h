#pragma once
// The game's data files read from their bytes: each a Marshal dump whose
// names are gathered in one walk (marshal/marshal_reader.h). Each reading is
// none for bytes that are not such a file: no dump, a damaged one, or a top
// value of another kind. Of two values for one id (or one instance
// variable), the later counts, as Ruby's Marshal.load leaves them.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "game/game_records.h"

// Items, Weapons, Armors, Skills: [nil, RPG::Item, ...], each object's @id
// and @name; with `ids`, every object's @id besides, named or not (sorted,
// once each); with `kinds`, each object's integer @kind (an armour's slot).
std::optional<NamesById> readObjectNames(ByteSpan file, std::vector<std::int64_t>* ids = nullptr,
                                         std::map<std::int64_t, std::int32_t>* kinds = nullptr);

// Actors: [nil, RPG::Actor, ...], with @final_level and @parameters.
std::optional<std::map<std::int64_t, GameActor>> readActors(ByteSpan file);

// Classes: [nil, RPG::Class, ...], with the integers of @weapon_set and
// @armor_set (an array, or a link to one another class holds).
std::optional<std::map<std::int64_t, GameClass>> readClasses(ByteSpan file);

// System: an RPG::System whose @switches and @variables are arrays of
// names by index.
struct SystemNames {
  NamesById switches, variables;
};
std::optional<SystemNames> readSystemNames(ByteSpan file);

// MapInfos: {map id => RPG::MapInfo}, each its @name.
std::optional<NamesById> readMapNames(ByteSpan file);

// An RGSS Table from the bytes of its _dump: five int32 LE (dimensions,
// xsize, ysize, zsize, cell count), then the cells as int16 LE. None unless
// the count is the product of the sizes and the cells fill the bytes.
std::optional<GameTable> readTable(ByteSpan dump);
