// The game's names from its data files, loose in Data/ or packed in
// Game.rgssad: against what Ruby's Marshal reads in the files that
// tests/fixtures/make_saves.rb wrote (game_data.json), and against damaged,
// odd and missing files, which give no names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/game_data.h"
#include "game/rgssad.h"
#include "test_files.h"

namespace {

using nlohmann::json;

json rubyReading() {
  const Bytes text = readFile(saveFixture("game_data.json"));
  return json::parse(text.begin(), text.end());
}

NamesById namesIn(const json& byId) {
  NamesById names;
  for (const auto& [id, name] : byId.items()) names[std::stoll(id)] = name.get<std::string>();
  return names;
}

// Every name, level, parameter cell, skill id, armour kind and class set as
// Ruby read them, and nothing more.
void expectRubysNames(const GameData& got, const json& ruby) {
  EXPECT_EQ(got.items, namesIn(ruby["items"]));
  EXPECT_EQ(got.itemIds.empty(), ruby["items"].empty());
  EXPECT_EQ(got.weapons, namesIn(ruby["weapons"]));
  EXPECT_EQ(got.armors, namesIn(ruby["armors"]));
  std::map<std::int64_t, std::int32_t> kinds;
  for (const auto& [id, kind] : ruby["armor_kinds"].items()) kinds[std::stoll(id)] = kind.get<std::int32_t>();
  EXPECT_EQ(got.armorKinds, kinds);
  EXPECT_EQ(got.skills, namesIn(ruby["skills"]));
  EXPECT_EQ(got.skillIds, ruby["skill_ids"].get<std::vector<std::int64_t>>());
  ASSERT_EQ(got.classes.size(), ruby["classes"].size());
  for (const auto& [id, c] : ruby["classes"].items()) {
    SCOPED_TRACE("class " + id);
    const auto found = got.classes.find(std::stoll(id));
    ASSERT_NE(found, got.classes.end());
    EXPECT_EQ(found->second.name, c["name"].get<std::string>());
    EXPECT_EQ(found->second.weaponSet, c["weapon_set"].get<std::vector<std::int32_t>>());
    EXPECT_EQ(found->second.armorSet, c["armor_set"].get<std::vector<std::int32_t>>());
  }
  EXPECT_EQ(got.switches, namesIn(ruby["switches"]));
  EXPECT_EQ(got.variables, namesIn(ruby["variables"]));
  EXPECT_EQ(got.maps, namesIn(ruby["maps"]));
  ASSERT_EQ(got.actors.size(), ruby["actors"].size());
  for (const auto& [id, actor] : ruby["actors"].items()) {
    SCOPED_TRACE("actor " + id);
    const auto found = got.actors.find(std::stoll(id));
    ASSERT_NE(found, got.actors.end());
    const GameActor& a = found->second;
    EXPECT_EQ(a.name, actor["name"].get<std::string>());
    EXPECT_EQ(a.finalLevel, actor["final_level"].get<std::int64_t>());
    const json& table = actor["parameters"];
    ASSERT_EQ(a.parameters.has_value(), !table.is_null());
    if (table.is_null()) continue;
    EXPECT_EQ(a.parameters->xsize, table["xsize"].get<std::int32_t>());
    EXPECT_EQ(a.parameters->ysize, table["ysize"].get<std::int32_t>());
    EXPECT_EQ(a.parameters->zsize, table["zsize"].get<std::int32_t>());
    EXPECT_EQ(a.parameters->cells, table["cells"].get<std::vector<std::int16_t>>());
    // dex (x = 3) at level 42 (y), x fastest.
    EXPECT_EQ(a.parameters->at(3, 42), table["cells"][42 * 6 + 3].get<std::int16_t>());
    EXPECT_EQ(a.parameters->at(6, 0), std::nullopt);
  }
}

std::vector<DataReading> readingsOf(const GameData& data) { return {data.readings.begin(), data.readings.end()}; }

std::vector<DataReading> all(DataReading reading) { return std::vector<DataReading>(DATA_FILE_COUNT, reading); }

void expectNoNames(const GameData& data) {
  EXPECT_TRUE(data.items.empty() && data.weapons.empty() && data.armors.empty() && data.actors.empty() &&
              data.switches.empty() && data.variables.empty() && data.maps.empty() && data.skills.empty() &&
              data.skillIds.empty() && data.armorKinds.empty() && data.classes.empty());
}

// The loose files and the archive (whose entries are named in mixed case,
// with either slash, among entries of other kinds) give Ruby's names; the
// archive only when Data/ lacks them.
TEST(GameData, LooseAndPackedGiveRubysNames) {
  const json ruby = rubyReading();
  struct Case {
    const char* folder;
    DataReading reading;
    std::optional<RgssadReading> archive;
  };
  for (const Case& c : {Case{"game", DataReading::Loose, std::nullopt},
                        Case{"game_packed", DataReading::Packed, RgssadReading::Read}}) {
    SCOPED_TRACE(c.folder);
    const GameData data = readGameData(pathText(saveFixture(c.folder)));
    EXPECT_EQ(readingsOf(data), all(c.reading));
    EXPECT_EQ(data.archive, c.archive);
    expectRubysNames(data, ruby);
    // Every entry's id, named or not: item 3's name is empty, item 6 is nil.
    EXPECT_EQ(data.itemIds, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 7}));
    // The old way to one map's name reads the same.
    EXPECT_EQ(mapNameOf(pathText(saveFixture(c.folder)), 3), ruby["maps"]["3"].get<std::string>());
  }
  const Bytes archive = readFile(saveFixture("game_packed/Game.rgssad"));
  expectRubysNames(readGameDataFromArchive(archive), ruby);

  // Only what is asked for is read.
  constexpr DataFile MAPS[] = {DataFile::MapInfos};
  const GameData maps = readGameData(pathText(saveFixture("game_packed")), MAPS);
  EXPECT_EQ(maps.maps, namesIn(ruby["maps"]));
  EXPECT_TRUE(maps.items.empty());
  EXPECT_EQ(maps.reading(DataFile::Items), DataReading::NotRead);
}

// A damaged, odd or unknown archive gives no names, read from the file or
// from memory alike.
TEST(GameData, UnusableArchivesGiveNoNames) {
  const struct {
    const char* name;
    RgssadReading reading;
  } cases[] = {
      {"cut_short", RgssadReading::Damaged},      {"cut_in_header", RgssadReading::Damaged},
      {"name_past_end", RgssadReading::Damaged},  {"size_past_end", RgssadReading::Damaged},
      {"wrong_header", RgssadReading::NotArchive}, {"wrong_version", RgssadReading::OtherVersion},
      {"empty_file", RgssadReading::NotArchive},  {"no_entries", RgssadReading::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = saveFixture("archives") / c.name;
    for (const GameData& data : {readGameData(pathText(folder)), readGameDataFromArchive(readFile(folder / "Game.rgssad"))}) {
      EXPECT_EQ(data.archive, c.reading);
      EXPECT_EQ(readingsOf(data), all(DataReading::NotRead));
      expectNoNames(data);
    }
  }
}

// A data file that is damaged gives no names of its own and takes none
// from the others; one in Data/ is read rather than the archive's, even
// when it is damaged.
TEST(GameData, DamagedFilesGiveNoNamesOfTheirOwn) {
  const json ruby = rubyReading();
  const fs::path data = saveFixture("game") / "Data";
  // A top value of another kind: an object where an array is, and back.
  const auto otherShape = [&](DataFile file) {
    const bool arrayFile = file == DataFile::System || file == DataFile::MapInfos;
    return readFile(data / (arrayFile ? "Items.rxdata" : "System.rxdata"));
  };
  const struct {
    const char* damage;
    std::function<Bytes(DataFile, const Bytes&)> make;
  } damages[] = {
      {"cut short", [](DataFile, const Bytes& b) { return Bytes(b.begin(), b.begin() + b.size() / 2); }},
      {"no Marshal", [](DataFile, const Bytes&) { return Bytes{'n', 'o', 'p', 'e'}; }},
      {"another shape", [&](DataFile f, const Bytes&) { return otherShape(f); }},
  };
  for (const bool packed : {false, true}) {
    for (const auto& d : damages) {
      for (const DataFile damaged : ALL_DATA_FILES) {
        SCOPED_TRACE(std::string(d.damage) + " " + dataFilePath(damaged) + (packed ? " beside the archive" : ""));
        TempDir game;
        fs::create_directory(game.path / "Data");
        if (packed) writeFile(game.path / "Game.rgssad", readFile(saveFixture("game_packed/Game.rgssad")));
        for (const DataFile file : ALL_DATA_FILES) {
          const fs::path path = fs::path(dataFilePath(file));
          if (file == damaged) writeFile(game.path / path, d.make(file, readFile(saveFixture("game") / path)));
          else if (!packed) writeFile(game.path / path, readFile(saveFixture("game") / path));
        }
        GameData got = readGameData(pathText(game.path));
        std::vector<DataReading> expected = all(packed ? DataReading::Packed : DataReading::Loose);
        expected[static_cast<std::size_t>(damaged)] = DataReading::Damaged;
        EXPECT_EQ(readingsOf(got), expected);
        // The damaged file's names are none; the others are Ruby's.
        json without = ruby;
        switch (damaged) {
          case DataFile::Items: without["items"] = json::object(); break;
          case DataFile::Weapons: without["weapons"] = json::object(); break;
          case DataFile::Armors: without["armors"] = without["armor_kinds"] = json::object(); break;
          case DataFile::Actors: without["actors"] = json::object(); break;
          case DataFile::System: without["switches"] = without["variables"] = json::object(); break;
          case DataFile::MapInfos: without["maps"] = json::object(); break;
          case DataFile::Skills: without["skills"] = json::object(), without["skill_ids"] = json::array(); break;
          case DataFile::Classes: without["classes"] = json::object(); break;
        }
        expectRubysNames(got, without);
      }
    }
  }
}

// A file in Data/ is preferred to the archive's: here Items.rxdata holds
// the weapons, and the rest comes from the archive.
TEST(GameData, LooseFilesComeBeforeTheArchive) {
  json ruby = rubyReading();
  TempDir game;
  fs::create_directory(game.path / "Data");
  writeFile(game.path / "Game.rgssad", readFile(saveFixture("game_packed/Game.rgssad")));
  writeFile(game.path / "Data" / "Items.rxdata", readFile(saveFixture("game/Data/Weapons.rxdata")));
  const GameData data = readGameData(pathText(game.path));
  std::vector<DataReading> expected = all(DataReading::Packed);
  expected[static_cast<std::size_t>(DataFile::Items)] = DataReading::Loose;
  EXPECT_EQ(readingsOf(data), expected);
  ruby["items"] = ruby["weapons"];
  expectRubysNames(data, ruby);
}

// A folder with neither, or none at all, has no names.
TEST(GameData, NoDataNoNames) {
  TempDir empty;
  for (const fs::path& folder : {empty.path, empty.path / "missing"}) {
    const GameData data = readGameData(pathText(folder));
    EXPECT_EQ(readingsOf(data), all(DataReading::NotRead));
    EXPECT_EQ(data.archive, std::nullopt);
    expectNoNames(data);
  }
}

TEST(Rgssad, EntryNamesMatchInEitherCaseAndWithEitherSlash) {
  const struct {
    const char* stored;
    bool same;
  } cases[] = {
      {"Data\\Items.rxdata", true},  {"data/items.RXDATA", true},  {"DATA\\ITEMS.RXDATA", true},
      {"Data\\Items.rxdat", false},  {"Data\\Itemz.rxdata", false}, {"Data\\Items.rxdata\\", false},
      {"Data.Items.rxdata", false},  {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sameEntryName(c.stored, "Data/Items.rxdata"), c.same) << c.stored;
}

// The key skipped over a name in one go is the key stepped byte by byte.
TEST(Rgssad, KeyStepsInOneGoAsOneByOne) {
  std::uint32_t key = RGSSAD_FIRST_KEY;
  for (std::uint64_t n = 0; n <= 70000; ++n) {
    if (n < 4 || n == 31 || n == 1000 || n == 65537 || n == 70000) {
      EXPECT_EQ(stepRgssadKey(RGSSAD_FIRST_KEY, n), key) << n;
    }
    key = key * 7 + 3;
  }
}

}  // namespace
