// libFuzzer target over the game's data: the input read as Game.rgssad and
// as each of the data files.
//
// Checked on every input: the reading ends; an archive that is not Read
// gives no names and reads no file; every entry found lies inside the
// archive; no name is empty or longer than a cut name can grow (256 bytes,
// each possibly made a three-byte U+FFFD); a file read alone agrees with
// the same file read among the others.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "game/game_data.h"
#include "game/game_data_files.h"
#include "game/rgssad.h"

namespace {

void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

void checkNames(const NamesById& names) {
  for (const auto& [id, name] : names) check(!name.empty() && name.size() <= 3 * 256, "a name is shown cut");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ByteSpan input(data, size);

  const GameData packed = readGameDataFromArchive(input);
  check(packed.archive.has_value(), "the archive was looked at");
  if (packed.archive != RgssadReading::Read) {
    for (const DataReading r : packed.readings) check(r == DataReading::NotRead, "an unusable archive gives no file");
  }
  for (const NamesById* names : {&packed.items, &packed.weapons, &packed.armors, &packed.switches, &packed.variables,
                                 &packed.maps, &packed.skills}) {
    checkNames(*names);
  }
  for (const DataFile file : ALL_DATA_FILES) {
    const DataFile alone[] = {file};
    const GameData one = readGameDataFromArchive(input, alone);
    check(one.archive == packed.archive && one.reading(file) == packed.reading(file), "a file reads the same alone");
  }

  std::vector<std::string_view> wanted;
  for (const DataFile file : ALL_DATA_FILES) wanted.push_back(dataFilePath(file));
  const RgssadIndex index = findRgssadEntries(static_cast<std::int64_t>(size), archiveInMemory(input), wanted);
  for (const RgssadEntry& entry : index.entries) {
    check(entry.offset >= 8 && entry.offset + entry.size <= static_cast<std::int64_t>(size), "an entry lies inside");
  }

  // The input as each data file.
  if (const auto names = readObjectNames(input)) checkNames(*names);
  if (const auto actors = readActors(input)) {
    for (const auto& [id, actor] : *actors) {
      if (actor.parameters) {
        const GameTable& t = *actor.parameters;
        check(static_cast<std::int64_t>(t.cells.size()) == std::int64_t{t.xsize} * t.ysize * t.zsize, "a table is whole");
      }
    }
  }
  if (const auto system = readSystemNames(input)) {
    checkNames(system->switches);
    checkNames(system->variables);
  }
  if (const auto maps = readMapNames(input)) checkNames(*maps);
  if (const auto classes = readClasses(input)) {
    for (const auto& [id, c] : *classes) {
      for (const auto* set : {&c.weaponSet, &c.armorSet}) {
        check(std::is_sorted(set->begin(), set->end()) && std::adjacent_find(set->begin(), set->end()) == set->end(),
              "a class's set is sorted, each id once");
      }
    }
  }
  return 0;
}
