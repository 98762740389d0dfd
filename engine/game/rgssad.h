#pragma once
// RPG Maker XP's packed game files, Game.rgssad (version 1): the header
// "RGSSAD\0" and the byte 1, then entries to the end of the file, each a
// name's length, the name, the data's size and the data, all XORed with a
// key that starts at 0xDEADCAFE and steps as key * 7 + 3 (mod 2^32):
//   the name's length (uint32 LE) ^ key, then a step;
//   each name byte ^ the key's low byte, a step after each;
//   the data's size (uint32 LE) ^ key, then a step;
//   the data, four bytes at a time (uint32 LE) ^ a copy of the key that
//   steps after each four (a last shorter group takes its low bytes); the
//   key itself does not step over the data.
// Read in place, never extracted: only the entries asked for are kept, and
// a name is read only when its length is one of theirs. Bounded: a length
// or size past the end of the archive is damage, each entry takes at least
// eight bytes, and the key steps over a name unread in O(log length).
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

constexpr std::uint32_t RGSSAD_FIRST_KEY = 0xDEADCAFE;

// Where an archive's bytes come from: `count` bytes at `offset` into `into`
// (resized to `count`); false when they cannot be read. Callers ask only
// for bytes inside the archive.
using ArchiveRead = std::function<bool(std::int64_t offset, std::size_t count, Bytes& into)>;

// Bytes in memory as an archive.
ArchiveRead archiveInMemory(ByteSpan bytes);

struct RgssadEntry {
  std::string name;          // as stored: "Data\\Items.rxdata"
  std::int64_t offset = 0;   // of its data in the archive
  std::uint32_t size = 0;
  std::uint32_t key = 0;     // the data key its first four bytes are XORed with
};

enum class RgssadReading {
  Read,
  NotArchive,    // no "RGSSAD\0" header (a file too short for one included)
  OtherVersion,  // the header, with a version other than 1
  Damaged,       // a length or size past the end, or cut inside an entry's header
  Unreadable,    // the bytes could not be read
};

struct RgssadIndex {
  RgssadReading reading = RgssadReading::NotArchive;
  // Read: the entries whose names are among those asked for, in the
  // archive's order, the first of each name only.
  std::vector<RgssadEntry> entries;
};

// Whether an entry's stored name is `wanted`: ASCII letters in either case,
// '/' and '\\' the same.
bool sameEntryName(std::string_view stored, std::string_view wanted);

// Walks the whole archive of `size` bytes, checking every entry's header,
// and keeps the entries named in `wanted`. Nothing when it is not Read.
RgssadIndex findRgssadEntries(std::int64_t size, const ArchiveRead& read, std::span<const std::string_view> wanted);

// An entry's data, decrypted, in `into`; false when it cannot be read.
bool readRgssadEntry(const ArchiveRead& read, const RgssadEntry& entry, Bytes& into);

// Decrypts (or encrypts: XOR is its own inverse) data whose data key
// starts at `key`.
void xorRgssadData(std::span<std::uint8_t> data, std::uint32_t key);

// The key after `steps` steps from `key`.
std::uint32_t stepRgssadKey(std::uint32_t key, std::uint64_t steps = 1);
