/*
 * Loads the game's data files into one GameData. Each requested file is tried first as a loose
 * file under Data/, and the ones that do not open are gathered and looked up together in the
 * game's archive. The archive is read either through a buffered Window over the open file or from
 * bytes already in memory. takeNames sends one file's bytes to its parser and moves the result
 * into the matching fields. readings records per file whether it was read loose, packed or
 * damaged, and archive records how the archive itself read.
 */
#include "game/game_data.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "files/save_file.h"
#include "game/game_data_files.h"

namespace {

// A data file is a few hundred KB at most; one past this is no game's.
constexpr std::int64_t MAX_DATA_FILE_BYTES = std::int64_t{64} << 20;
// The archive's entry headers are read through a window of this size: they
// lie close together between small files, and a large file is skipped.
constexpr std::size_t WINDOW_BYTES = 64 * 1024;

// Moves the value in only when the parse succeeded, so a failed read leaves the field as it was,
// empty in a fresh GameData.
template <class T>
bool take(T& into, std::optional<T>&& read) {
  if (!read) return false;
  into = std::move(*read);
  return true;
}

// Puts the names the file's bytes hold in `data`; false when the bytes are
// not that file.
bool takeNames(GameData& data, DataFile file, ByteSpan bytes) {
  switch (file) {
    case DataFile::Items: return take(data.items, readObjectNames(bytes, &data.itemIds));
    case DataFile::Weapons: return take(data.weapons, readObjectNames(bytes, &data.weaponIds));
    case DataFile::Armors: return take(data.armors, readObjectNames(bytes, &data.armorIds, &data.armorKinds));
    case DataFile::Actors: return take(data.actors, readActors(bytes));
    // One parse fills two fields, and neither is touched unless the whole file parses.
    case DataFile::System: {
      SystemNames names;
      if (!take(names, readSystemNames(bytes))) return false;
      data.switches = std::move(names.switches);
      data.variables = std::move(names.variables);
      return true;
    }
    case DataFile::MapInfos: return take(data.maps, readMapNames(bytes));
    case DataFile::Skills: return take(data.skills, readObjectNames(bytes, &data.skillIds));
    case DataFile::Classes: return take(data.classes, readClasses(bytes));
  }
  return false;
}

// Indexing by the enum's value relies on DataFile's members running 0 to 7 in the order of
// readings.
DataReading& readingOf(GameData& data, DataFile file) { return data.readings[static_cast<std::size_t>(file)]; }

// From Data/ when the file opens there; false when it does not.
bool readLoose(GameData& data, const Text& folder, DataFile file) {
  // Returning false here sends the file to the archive, but once the file opens, any later failure
  // marks it Damaged with no fallback to the archive.
  const SaveFile opened = openReadOnly(inFolder(folder, dataFilePath(file))).value;
  if (!opened) return false;
  const std::int32_t size = length(opened).value;
  FileBytes bytes;
  // A negative length, meaning the length query failed, or one above 64 MiB fails the read before
  // any bytes are read.
  const bool read = size >= 0 && size <= MAX_DATA_FILE_BYTES && readWholeFile(opened, bytes);
  close(opened);
  readingOf(data, file) = read && takeNames(data, file, bytes) ? DataReading::Loose : DataReading::Damaged;
  return true;
}

// The files asked for, from an archive: its headers walked once, then each
// file's data read and decrypted.
void readPacked(GameData& data, std::int64_t size, const ArchiveRead& read, std::span<const DataFile> files) {
  std::vector<std::string_view> wanted;
  for (const DataFile file : files) wanted.push_back(dataFilePath(file));
  // All the wanted paths go in together, so the entry headers are walked only once for every file.
  const RgssadIndex index = findRgssadEntries(size, read, wanted);
  data.archive = index.reading;
  // If the archive was not read, every requested file stays NotRead, and only data.archive tells
  // why.
  if (index.reading != RgssadReading::Read) return;
  for (const DataFile file : files) {
    const auto entry = std::find_if(index.entries.begin(), index.entries.end(),
                                    [file](const RgssadEntry& e) { return sameEntryName(e.name, dataFilePath(file)); });
    // A file the archive does not hold stays NotRead.
    if (entry == index.entries.end()) continue;
    Bytes bytes;
    const bool whole = entry->size <= MAX_DATA_FILE_BYTES && readRgssadEntry(read, *entry, bytes);
    readingOf(data, file) = whole && takeNames(data, file, bytes) ? DataReading::Packed : DataReading::Damaged;
  }
}

// An open file read through a window.
struct Window {
  SaveFile file;
  std::int64_t size = 0;
  Bytes bytes;
  std::int64_t at = 0;  // the window's offset in the file
};

bool readAt(SaveFile file, std::int64_t offset, std::size_t count, Bytes& into) {
  if (!seekFromStart(file, static_cast<std::int32_t>(offset))) return false;
  into = readBytes(file, static_cast<std::int32_t>(count)).value;
  return into.size() == count;
}

bool readThrough(Window& w, std::int64_t offset, std::size_t count, Bytes& into) {
  // Comparing count with the bytes left avoids overflow in offset + count: with size 100, offset
  // 90 and count 20, 20 > 10 fails.
  if (offset < 0 || offset > w.size || count > static_cast<std::uint64_t>(w.size - offset)) return false;
  const auto n = static_cast<std::int64_t>(count);
  const bool inside = offset >= w.at && offset + n <= w.at + static_cast<std::int64_t>(w.bytes.size());
  if (!inside) {
    // A request of a whole window or more skips the buffer and leaves it as it was. A smaller
    // request refills the buffer from offset, up to 64 KiB or the end of the file. With size
    // 100000 and offset 90000, the fill is 10000.
    if (count >= WINDOW_BYTES) return readAt(w.file, offset, count, into);
    const auto fill = static_cast<std::size_t>(std::min<std::int64_t>(WINDOW_BYTES, w.size - offset));
    w.at = offset;
    if (!readAt(w.file, offset, fill, w.bytes)) {
      // An empty buffer keeps the next inside check from matching stale bytes against the moved
      // w.at.
      w.bytes.clear();
      return false;
    }
  }
  // offset - w.at lies within the buffer, either because the inside check passed or because the
  // refill started at offset.
  const auto from = w.bytes.begin() + (offset - w.at);
  into.assign(from, from + n);
  return true;
}

}  // namespace

const char* dataFilePath(DataFile file) {
  switch (file) {
    case DataFile::Items: return "Data/Items.rxdata";
    case DataFile::Weapons: return "Data/Weapons.rxdata";
    case DataFile::Armors: return "Data/Armors.rxdata";
    case DataFile::Actors: return "Data/Actors.rxdata";
    case DataFile::System: return "Data/System.rxdata";
    case DataFile::MapInfos: return "Data/MapInfos.rxdata";
    case DataFile::Skills: return "Data/Skills.rxdata";
    case DataFile::Classes: return "Data/Classes.rxdata";
  }
  return "";
}


GameData readGameData(const Text& gameFolder, std::span<const DataFile> files) {
  GameData data;
  std::vector<DataFile> packed;
  for (const DataFile file : files) {
    if (!readLoose(data, gameFolder, file)) packed.push_back(file);
  }
  if (packed.empty()) return data;
  const SaveFile archive = openReadOnly(inFolder(gameFolder, GAME_ARCHIVE_NAME)).value;
  // With no archive, the files in packed stay NotRead and data.archive stays empty.
  if (!archive) return data;
  Window window{archive, length(archive).value, {}, 0};
  if (window.size < 0) {
    data.archive = RgssadReading::Unreadable;
  } else {
    readPacked(data, window.size, [&window](std::int64_t offset, std::size_t count, Bytes& into) {
      return readThrough(window, offset, count, into);
    }, packed);
  }
  // The archive is closed only after readPacked, because the lambda reads through window.file
  // until then.
  close(archive);
  return data;
}

GameData readGameDataFromArchive(ByteSpan archive, std::span<const DataFile> files) {
  GameData data;
  readPacked(data, static_cast<std::int64_t>(archive.size()), archiveInMemory(archive), files);
  return data;
}

std::optional<std::string> nameOf(const NamesById& names, std::int64_t id) {
  const auto found = names.find(id);
  return found != names.end() ? std::optional(found->second) : std::nullopt;
}

std::optional<std::string> mapNameOf(const Text& gameFolder, std::int64_t mapId) {
  constexpr DataFile MAP_INFOS[] = {DataFile::MapInfos};
  // Every call reads MapInfos again, since this path does not cache it.
  return nameOf(readGameData(gameFolder, MAP_INFOS).maps, mapId);
}
