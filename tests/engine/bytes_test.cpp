// findBytes and replaceBytes on byte strings in memory, and the memory that
// holds a whole file.
#include <gtest/gtest.h>

#include "base/bytes.h"

namespace {

TEST(FindBytes, PositionsAndStarts) {
  const Bytes aaa{0x61, 0x61, 0x61};
  const Bytes aa{0x61, 0x61};
  const struct { std::int32_t start; std::int32_t found; } cases[] = {
      {-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, -1}, {4, -1}, {100, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(findBytes(aaa, aa, c.start), c.found) << "start " << c.start;
  EXPECT_EQ(findBytes(aaa, aa), 1);
}

TEST(FindBytes, NoMatch) {
  const Bytes data{1, 2, 3, 1, 2, 4};
  EXPECT_EQ(findBytes(data, Bytes{}), -1);
  EXPECT_EQ(findBytes(data, Bytes{1, 2, 3, 1, 2, 4, 5}), -1);
  EXPECT_EQ(findBytes(Bytes{}, Bytes{1}), -1);
  EXPECT_EQ(findBytes(data, Bytes{2, 5}), -1);
  EXPECT_EQ(findBytes(data, Bytes{1, 2, 4}), 4);       // after a partial match
  EXPECT_EQ(findBytes(data, Bytes{1, 2, 4}, 4), 4);
  EXPECT_EQ(findBytes(data, Bytes{4}), 6);             // at the very end
  EXPECT_EQ(findBytes(data, data), 1);
}

TEST(FindBytes, LargeDataAgreesWithNaiveSearch) {
  Bytes data(1 << 16);
  std::uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1103515245 + 12345;
    b = static_cast<std::uint8_t>((x >> 16) % 3);  // few symbols: many partial matches
  }
  const Bytes pattern{2, 1, 0, 2, 2, 1, 0};
  auto naive = [&](std::int32_t start) {
    for (std::size_t i = static_cast<std::size_t>(start) - 1; i + pattern.size() <= data.size(); ++i) {
      if (std::equal(pattern.begin(), pattern.end(), data.begin() + static_cast<std::ptrdiff_t>(i))) {
        return static_cast<std::int32_t>(i) + 1;
      }
    }
    return -1;
  };
  int found = 0;
  for (std::int32_t start = 1; start > 0; start = naive(start) + 1) {
    ASSERT_EQ(findBytes(data, pattern, start), naive(start)) << "start " << start;
    if (naive(start) < 0) break;
    ++found;
  }
  EXPECT_GT(found, 3);  // the data really holds several occurrences
}

TEST(ReplaceBytes, Table) {
  const Bytes data{1, 2, 3, 4, 5};
  const struct { std::int32_t position, count; Bytes replacement, expected; } cases[] = {
      {2, 2, {0xAA}, {1, 0xAA, 4, 5}},
      {4, 5, {0xAA, 0xBB, 0xCC}, {1, 2, 3, 0xAA, 0xBB, 0xCC}},
      {9, 1, {0xAA}, {1, 2, 3, 4, 5, 0xAA}},
      {0, 0, {0xAA}, {0xAA, 1, 2, 3, 4, 5}},
      {2, 2, {}, {1, 4, 5}},
      {6, 0, {0xAA}, {1, 2, 3, 4, 5, 0xAA}},
      {1, -3, {0xAA}, {0xAA, 1, 2, 3, 4, 5}},
      {1, 5, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replaceBytes(data, c.position, c.count, c.replacement), c.expected)
        << "position " << c.position << " count " << c.count;
  }
  EXPECT_EQ(data, (Bytes{1, 2, 3, 4, 5}));  // the input is never changed
}

}  // namespace

// A whole file's bytes around the size where the memory comes from a mapping
// of its own: every byte usable, and kept when the block grows or shrinks.
TEST(FileBytes, LargeBlocksHoldTheirBytes) {
  constexpr std::size_t MiB = std::size_t{1} << 20;
  for (std::size_t size : {std::size_t{1}, 2 * MiB - 1, 2 * MiB, 2 * MiB + 1, 5 * MiB + 3}) {
    FileBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    bytes.insert(bytes.begin() + size / 2, 3 * MiB, 0xAB);  // a new, larger block
    bytes.erase(bytes.begin() + size / 2, bytes.begin() + size / 2 + 3 * MiB);
    bytes.shrink_to_fit();
    ASSERT_EQ(bytes.size(), size);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += bytes[i] != static_cast<std::uint8_t>(i * 7 + 1);
    EXPECT_EQ(wrong, 0u) << "size " << size;
  }
}
