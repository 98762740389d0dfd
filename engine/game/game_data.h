#pragma once
// The game's own names, from its data files in its folder (the folder of
// the save as the player chose it): items, weapons, armours, actors,
// switches, variables, maps, skills and classes. Each file is read from Data/ when it is
// there, else from Game.rgssad when the game ships its data packed (read in
// place, never extracted), each once: a caller keeps the GameData of a
// folder for all the saves in it. A file that is missing, damaged or of
// another shape gives no names and says so in `readings`; it never stops a
// save from being read.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "game/game_records.h"
#include "game/rgssad.h"
#include "text/text.h"

// Its value is its place in `readings`.
enum class DataFile : std::uint8_t { Items, Weapons, Armors, Actors, System, MapInfos, Skills, Classes };
constexpr std::size_t DATA_FILE_COUNT = 8;
constexpr std::array<DataFile, DATA_FILE_COUNT> ALL_DATA_FILES = {
    DataFile::Items,  DataFile::Weapons,  DataFile::Armors, DataFile::Actors,
    DataFile::System, DataFile::MapInfos, DataFile::Skills, DataFile::Classes};

// Its path in the game's folder, "Data/Items.rxdata"; in the archive the
// same with '\\'.
const char* dataFilePath(DataFile file);
inline const Text GAME_ARCHIVE_NAME = "Game.rgssad";

enum class DataReading : std::uint8_t {
  NotRead,  // not asked for, or neither in Data/ nor in a usable archive
  Loose,    // read from Data/
  Packed,   // read from Game.rgssad
  Damaged,  // found, but cut short, damaged, too large or of another shape: no names
};

struct GameData {
  // Each kept only when its @id (a map: its key) is an integer; an empty
  // name is no name (actors are kept all the same).
  NamesById items, weapons, armors, skills;
  // The ids of every item, weapon, armour and skill the data holds, named
  // or not (sorted): an entry without a name is still the game's.
  std::vector<std::int64_t> itemIds, weaponIds, armorIds, skillIds;
  // Each armour's @kind (0 shield, 1 helmet, 2 body armour, 3 accessory),
  // when it is an integer: the slot it is worn in.
  std::map<std::int64_t, std::int32_t> armorKinds;
  std::map<std::int64_t, GameActor> actors;
  std::map<std::int64_t, GameClass> classes;  // by @id, as the actors' @class_id
  NamesById switches, variables;  // by index, from 1
  NamesById maps;
  std::array<DataReading, DATA_FILE_COUNT> readings{};  // by DataFile
  // What Game.rgssad was, when it was looked at (a file missing from Data/);
  // none when it was not looked at or is not there.
  std::optional<RgssadReading> archive;

  DataReading reading(DataFile file) const { return readings[static_cast<std::size_t>(file)]; }
};

// The names in `gameFolder`, of every file or of `files` alone. A file in
// Data/ that opens is read from there; the others from Game.rgssad, which
// is then read once (its entries' headers, and the asked files' data).
GameData readGameData(const Text& gameFolder, std::span<const DataFile> files = ALL_DATA_FILES);

// The same from an archive's bytes in memory, as if it stood alone in the
// folder.
GameData readGameDataFromArchive(ByteSpan archive, std::span<const DataFile> files = ALL_DATA_FILES);

// The name of `id` in `names`; none when it has none.
std::optional<std::string> nameOf(const NamesById& names, std::int64_t id);

// The name of map `mapId` from the game's MapInfos in the game's folder
// (the folder of the save as the player chose it; Data/ or Game.rgssad);
// none when that file is not there or does not name the map.
std::optional<std::string> mapNameOf(const Text& gameFolder, std::int64_t mapId);
