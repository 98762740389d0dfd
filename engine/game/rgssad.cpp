/*
 * Reads an RGSSAD archive in place through a caller's read function. IndexWalk checks the header,
 * then walks every entry to the archive's size, XOR-decoding each name length and data size with
 * one running key. A name is decoded only when its length is a wanted one; otherwise stepRgssadKey
 * jumps the key past it. Each wanted entry keeps its data's offset, size and starting key, which
 * readRgssadEntry uses to fetch and decode the data.
 */
#include "game/rgssad.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t HEADER[] = {'R', 'G', 'S', 'S', 'A', 'D', 0};
constexpr std::uint8_t VERSION = 1;
// Seven bytes, counting the trailing 0 of HEADER, plus the version byte: 8.
constexpr std::int64_t HEADER_SIZE = sizeof HEADER + 1;

std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint32_t nextKey(std::uint32_t key) { return key * 7 + 3; }

char folded(char c) {
  if (c == '/') return '\\';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One pass over the entries' headers.
class IndexWalk {
 public:
  IndexWalk(std::int64_t size, const ArchiveRead& read, std::span<const std::string_view> wanted)
      : size_(size), read_(read), wanted_(wanted) {}

  RgssadIndex run() {
    RgssadIndex index;
    index.reading = readHeader();
    if (index.reading != RgssadReading::Read) return index;
    while (pos_ < size_) {
      const RgssadReading entry = readEntry(index.entries);
      // One bad entry discards every entry found so far, so a Read index means every header was
      // checked to the end.
      if (entry != RgssadReading::Read) return {entry, {}};
    }
    return index;
  }

 private:
  RgssadReading readHeader() {
    if (size_ < HEADER_SIZE) return RgssadReading::NotArchive;
    if (!read_(0, HEADER_SIZE, bytes_)) return RgssadReading::Unreadable;
    if (std::memcmp(bytes_.data(), HEADER, sizeof HEADER) != 0) return RgssadReading::NotArchive;
    if (bytes_[sizeof HEADER] != VERSION) return RgssadReading::OtherVersion;
    pos_ = HEADER_SIZE;
    return RgssadReading::Read;
  }

  // A length or size: four bytes XORed with the key, which then steps.
  RgssadReading readNumber(std::uint32_t& out) {
    // pos_ never passes size_, so the remaining count is never negative; fewer than four bytes
    // left is damage.
    if (size_ - pos_ < 4) return RgssadReading::Damaged;
    if (!read_(pos_, 4, bytes_)) return RgssadReading::Unreadable;
    out = le32(bytes_.data()) ^ key_;
    key_ = nextKey(key_);
    pos_ += 4;
    return RgssadReading::Read;
  }

  bool lengthWanted(std::uint32_t length) const {
    return std::any_of(wanted_.begin(), wanted_.end(), [length](std::string_view w) { return w.size() == length; });
  }

  RgssadReading readEntry(std::vector<RgssadEntry>& found) {
    std::uint32_t nameLength = 0;
    if (const RgssadReading r = readNumber(nameLength); r != RgssadReading::Read) return r;
    if (nameLength > size_ - pos_) return RgssadReading::Damaged;
    std::string name;
    if (lengthWanted(nameLength)) {
      if (!read_(pos_, nameLength, bytes_)) return RgssadReading::Unreadable;
      name.resize(nameLength);
      for (std::uint32_t i = 0; i < nameLength; ++i) {
        name[i] = static_cast<char>(bytes_[i] ^ (key_ & 0xFF));
        key_ = nextKey(key_);
      }
    } else {
      // An unread name still costs the key one step per byte; without this, every later length and
      // size would decode wrong.
      key_ = stepRgssadKey(key_, nameLength);
    }
    pos_ += nameLength;
    std::uint32_t size = 0;
    if (const RgssadReading r = readNumber(size); r != RgssadReading::Read) return r;
    if (size > size_ - pos_) return RgssadReading::Damaged;
    // An unread name stays empty here, and so does one of length 0, so neither can match; an empty
    // wanted name never matches.
    const bool asked = !name.empty() && std::any_of(wanted_.begin(), wanted_.end(), [&](std::string_view w) {
      return sameEntryName(name, w);
    });
    const bool known = std::any_of(found.begin(), found.end(), [&](const RgssadEntry& e) {
      return sameEntryName(e.name, name);
    });
    // key_ is now the data's key: it was stepped past the size and does not step over the data,
    // which the walk skips by pos_ alone.
    if (asked && !known) found.push_back({std::move(name), pos_, size, key_});
    pos_ += size;
    return RgssadReading::Read;
  }

  std::int64_t size_;
  const ArchiveRead& read_;
  std::span<const std::string_view> wanted_;
  std::int64_t pos_ = 0;
  std::uint32_t key_ = RGSSAD_FIRST_KEY;
  Bytes bytes_;
};

}  // namespace

ArchiveRead archiveInMemory(ByteSpan bytes) {
  return [bytes](std::int64_t offset, std::size_t count, Bytes& into) {
    const auto at = static_cast<std::uint64_t>(offset);
    // Comparing count with the bytes left after at, rather than at + count with the size, cannot
    // overflow; e.g. size 10, offset 8, count 3 fails.
    if (offset < 0 || at > bytes.size() || count > bytes.size() - at) return false;
    const std::uint8_t* from = bytes.data() + at;
    into.assign(from, from + count);
    return true;
  };
}

bool sameEntryName(std::string_view stored, std::string_view wanted) {
  return stored.size() == wanted.size() &&
         std::equal(stored.begin(), stored.end(), wanted.begin(), [](char a, char b) { return folded(a) == folded(b); });
}

RgssadIndex findRgssadEntries(std::int64_t size, const ArchiveRead& read, std::span<const std::string_view> wanted) {
  return IndexWalk(size, read, wanted).run();
}

bool readRgssadEntry(const ArchiveRead& read, const RgssadEntry& entry, Bytes& into) {
  if (!read(entry.offset, entry.size, into) || into.size() != entry.size) return false;
  xorRgssadData(into, entry.key);
  return true;
}

void xorRgssadData(std::span<std::uint8_t> data, std::uint32_t key) {
  std::size_t i = 0;
  // Each full group of four has its own key; e.g. 6 bytes XOR bytes 0 to 3 with the key, and bytes
  // 4 and 5 with the low two bytes of the next key.
  for (; data.size() - i >= 4; i += 4) {
    for (int b = 0; b < 4; ++b) data[i + b] ^= static_cast<std::uint8_t>(key >> (8 * b));
    key = nextKey(key);
  }
  for (int b = 0; i < data.size(); ++i, ++b) data[i] ^= static_cast<std::uint8_t>(key >> (8 * b));
}

std::uint32_t stepRgssadKey(std::uint32_t key, std::uint64_t steps) {
  // One step is x -> 7x + 3; n steps are x -> a x + b, found by squaring.
  std::uint32_t a = 1, b = 0;
  std::uint32_t stepA = 7, stepB = 3;
  // Each set bit of steps applies the current power of the step; e.g. for 2 steps, bit 0 is clear
  // and the step squares to 49x + 24, then bit 1 applies it, giving 49 key + 24, as 7(7 key + 3) +
  // 3.
  for (; steps > 0; steps >>= 1) {
    if (steps & 1) {
      a = stepA * a;
      b = stepA * b + stepB;
    }
    // Squaring (A, B) gives (A², AB + B); stepB goes first because it needs the old stepA.
    stepB = stepA * stepB + stepB;
    stepA = stepA * stepA;
  }
  return a * key + b;
}
