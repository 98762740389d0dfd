// The file layer against the real file system of the platform it was built
// for: POSIX natively, Win32 under Wine.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <numeric>

#include "faulty_methods.h"
#include "save_file.h"
#include "test_files.h"

namespace {

const Bytes TEN{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

struct SaveFileTest : ::testing::Test {
  TempDir dir;
  fs::path path = dir.path / "Save1.rxdata";
  SaveFile file;

  SaveFile openWith(const Bytes& content) {
    writeFile(path, content);
    file = openReadWrite(pathText(path));
    EXPECT_TRUE(file);
    return file;
  }
  void TearDown() override { close(file); }
};

TEST_F(SaveFileTest, OpenRefusals) {
  EXPECT_FALSE(openReadWrite(""));
  EXPECT_FALSE(openReadWrite(pathText(dir.path / "missing.rxdata")));
  EXPECT_FALSE(fs::exists(dir.path / "missing.rxdata"));  // never creates
  EXPECT_FALSE(openReadWrite(pathText(dir.path)));          // a directory
}

TEST_F(SaveFileTest, OpenRefusesReadOnlyFile) {
  writeFile(path, TEN);
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (std::ofstream(path, std::ios::binary | std::ios::app)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    GTEST_SKIP() << "this user may write read-only files (root, or Wine run by root)";
  }
  EXPECT_FALSE(openReadWrite(pathText(path)));
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(readFile(path), TEN);
}

TEST_F(SaveFileTest, OpenNeverTruncates) {
  openWith(TEN);
  EXPECT_EQ(length(file), 10);
  EXPECT_EQ(positionOf(file), 0);
}

TEST_F(SaveFileTest, ReadsAndSeeks) {
  openWith(TEN);
  EXPECT_EQ(readBytes(file, 10), TEN);
  EXPECT_EQ(positionOf(file), 10);
  EXPECT_EQ(readBytes(file, 1), Bytes{});

  ASSERT_TRUE(seekFromStart(file, 7));
  EXPECT_EQ(readBytes(file, 4), (Bytes{7, 8, 9}));
  EXPECT_EQ(positionOf(file), 10);

  ASSERT_TRUE(seekFromStart(file, 2));
  EXPECT_EQ(readBytes(file, 0), Bytes{});
  EXPECT_EQ(readBytes(file, -3), Bytes{});
  EXPECT_EQ(positionOf(file), 2);

  EXPECT_TRUE(seekFromStart(file, 15));
  EXPECT_EQ(length(file), 10);
  EXPECT_EQ(readBytes(file, 1), Bytes{});
  EXPECT_FALSE(seekFromStart(file, -1));
  EXPECT_EQ(positionOf(file), 15);
  EXPECT_EQ(readFile(path), TEN);
}

TEST_F(SaveFileTest, Writes) {
  openWith(TEN);
  ASSERT_TRUE(writeBytes(file, {0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(positionOf(file), 3);
  EXPECT_EQ(readFile(path), (Bytes{0xAA, 0xBB, 0xCC, 3, 4, 5, 6, 7, 8, 9}));  // visible at once by path

  ASSERT_TRUE(seekFromStart(file, 8));
  ASSERT_TRUE(writeBytes(file, {1, 1, 1, 1, 1}));
  EXPECT_EQ(length(file), 13);
  EXPECT_EQ(positionOf(file), 13);
  EXPECT_EQ(readFile(path), (Bytes{0xAA, 0xBB, 0xCC, 3, 4, 5, 6, 7, 1, 1, 1, 1, 1}));

  EXPECT_TRUE(writeBytes(file, {}));
  EXPECT_EQ(length(file), 13);
}

TEST_F(SaveFileTest, InsertAndDeleteTable) {
  const struct {
    const char* what;
    bool insert;
    std::int32_t position;
    Bytes bytes;          // to insert
    std::int32_t count;   // to delete
    Bytes after;
    std::int32_t positionAfter;
  } cases[] = {
      {"insert inside", true, 4, {0xAA, 0xBB}, 0, {0, 1, 2, 3, 0xAA, 0xBB, 4, 5, 6, 7, 8, 9}, 6},
      {"insert at end", true, 10, {0xAA}, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAA}, 11},
      {"insert at start", true, 0, {0xAA}, 0, {0xAA, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1},
      {"insert nothing", true, 4, {}, 0, TEN, 4},
      {"delete inside", false, 4, {}, 2, {0, 1, 2, 3, 6, 7, 8, 9}, 8},
      {"delete past end", false, 8, {}, 5, {0, 1, 2, 3, 4, 5, 6, 7}, 8},
      {"delete to end exactly", false, 7, {}, 3, {0, 1, 2, 3, 4, 5, 6}, 7},
      {"delete at start", false, 0, {}, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
      {"delete none", false, 4, {}, 0, TEN, 4},
      {"delete negative", false, 4, {}, -2, TEN, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    openWith(TEN);
    ASSERT_TRUE(seekFromStart(file, c.position));
    EXPECT_TRUE(c.insert ? insertBytes(file, c.bytes) : deleteBytes(file, c.count));
    EXPECT_EQ(positionOf(file), c.positionAfter);
    EXPECT_EQ(length(file), static_cast<std::int32_t>(c.after.size()));
    close(file);
    EXPECT_EQ(readFile(path), c.after);
  }
}

TEST_F(SaveFileTest, InsertAndDeleteMoveMegabytesInOrder) {
  // Larger than the block the layer moves at a time, and not a multiple of it.
  Bytes original((5 << 20) + 12345);
  std::uint32_t x = 7;
  for (auto& b : original) b = static_cast<std::uint8_t>((x = x * 2654435761u + 1) >> 24);
  const std::int32_t at = 1000003;
  const Bytes inserted{0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03};

  openWith(original);
  ASSERT_TRUE(seekFromStart(file, at));
  ASSERT_TRUE(insertBytes(file, inserted));
  Bytes expected = original;
  expected.insert(expected.begin() + at, inserted.begin(), inserted.end());
  EXPECT_TRUE(readFile(path) == expected);

  ASSERT_TRUE(seekFromStart(file, at));
  ASSERT_TRUE(deleteBytes(file, static_cast<std::int32_t>(inserted.size())));
  EXPECT_TRUE(readFile(path) == original);
  EXPECT_EQ(positionOf(file), static_cast<std::int32_t>(original.size()));
}

TEST_F(SaveFileTest, ClosedAndNoneHandlesTouchNothing) {
  openWith(TEN);
  const SaveFile closed = file;
  close(file);
  close(file);  // a second close does nothing
  for (SaveFile h : {closed, NO_SAVE_FILE, SaveFile{987654}}) {
    EXPECT_EQ(length(h), -1);
    EXPECT_FALSE(seekFromStart(h, 0));
    EXPECT_EQ(readBytes(h, 4), Bytes{});
    EXPECT_FALSE(writeBytes(h, {1}));
    EXPECT_FALSE(insertBytes(h, {1}));
    EXPECT_FALSE(deleteBytes(h, 1));
    EXPECT_EQ(positionOf(h), -1);
    close(h);
  }
  EXPECT_EQ(readFile(path), TEN);
  // A new open never revives an old handle number.
  file = openReadWrite(pathText(path));
  EXPECT_NE(file, closed);
  EXPECT_EQ(length(closed), -1);
}

TEST_F(SaveFileTest, PathsExistAndCopy) {
  writeFile(path, TEN);
  EXPECT_TRUE(fileExists(pathText(path)));
  EXPECT_TRUE(fileExists(pathText(dir.path)));
  EXPECT_FALSE(fileExists(pathText(dir.path / "nothing")));
  EXPECT_FALSE(fileExists(""));

  const fs::path target = dir.path / "Save1.rxdata.BAK9";
  writeFile(target, Bytes(100, 0x55));
  EXPECT_TRUE(copyFile(pathText(path), pathText(target)));  // replaces
  EXPECT_EQ(readFile(target), TEN);
  EXPECT_FALSE(copyFile(pathText(dir.path / "nothing"), pathText(dir.path / "copy")));
  EXPECT_FALSE(fs::exists(dir.path / "copy"));
}

TEST_F(SaveFileTest, SharingLetsOthersReadAndCopyWhileOpen) {
  openWith(TEN);
  ASSERT_TRUE(writeBytes(file, {0x77}));
  const fs::path target = dir.path / "Save1.rxdata.BAK12";
  ASSERT_TRUE(copyFile(pathText(path), pathText(target)));
  EXPECT_EQ(readFile(target), (Bytes{0x77, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // A second handle of this program on the same file works beside the first.
  const SaveFile second = openReadWrite(pathText(path));
  ASSERT_TRUE(second);
  EXPECT_EQ(readBytes(second, 2), (Bytes{0x77, 1}));
  close(second);
}

TEST_F(SaveFileTest, ChineseFolderAndFileName) {
  const fs::path folder = dir.path / fs::path(u8"星砂奇谭存档");
  fs::create_directory(folder);
  const fs::path save = folder / fs::path(u8"存档1.rxdata");
  writeFile(save, TEN);
#ifdef _WIN32
  // The engine's text is GBK: the name's bytes in code page 936.
  EXPECT_NE(pathText(save).find("\xD0\xC7\xC9\xB0"), Text::npos);  // 星砂
#endif
  file = openReadWrite(pathText(save));
  ASSERT_TRUE(file);
  EXPECT_EQ(length(file), 10);
  EXPECT_TRUE(fileExists(pathText(save)));
  EXPECT_TRUE(copyFile(pathText(save), pathText(save) + ".BAK1"));
  EXPECT_EQ(readFile(folder / fs::path(u8"存档1.rxdata.BAK1")), TEN);
}

TEST_F(SaveFileTest, FilesOf2GiBHaveNoLength) {
  writeFile(path, {});
  std::error_code error;
  fs::resize_file(path, std::uintmax_t{1} << 31, error);  // sparse: costs no disk
  if (error) GTEST_SKIP() << "cannot make a 2 GiB file here: " << error.message();
  file = openReadWrite(pathText(path));
  ASSERT_TRUE(file);
  EXPECT_EQ(length(file), -1);
  EXPECT_EQ(readBytes(file, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_FALSE(insertBytes(file, {1}));
  close(file);
  EXPECT_EQ(fs::file_size(path), std::uintmax_t{1} << 31);
}

// Every OS call of a write, insert or delete fails in turn: the operation
// gives false and the position goes back to where it began.
TEST_F(SaveFileTest, FailingCallsGiveFalseAndRestoreThePosition) {
  Bytes content((3 << 20) + 77);
  std::iota(content.begin(), content.end(), 0);
  const struct { const char* what; std::function<bool(SaveFile)> run; } operations[] = {
      {"write", [](SaveFile f) { return writeBytes(f, {1, 2, 3}); }},
      {"insert", [](SaveFile f) { return insertBytes(f, {1, 2, 3}); }},
      {"delete", [](SaveFile f) { return deleteBytes(f, 3); }},
  };
  for (const auto& op : operations) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(op.what) + " failing call " + std::to_string(n));
      openWith(content);
      ASSERT_TRUE(seekFromStart(file, 1000));
      bool result = false;
      bool failed = false;
      {
        FaultInjection fault(FAULT_ANY, n);
        result = op.run(file);
        failed = FaultInjection::failed();
      }
      if (!failed) {  // every call has had its turn
        EXPECT_TRUE(result);
        EXPECT_GT(n, 1);
        close(file);
        break;
      }
      EXPECT_FALSE(result);
      EXPECT_EQ(positionOf(file), 1000);
      EXPECT_TRUE(file);  // still open and usable
      EXPECT_EQ(length(file), static_cast<std::int32_t>(fs::file_size(path)));
      close(file);
    }
  }
}

TEST_F(SaveFileTest, FailingReadGivesNothingAndMovesToTheEnd) {
  openWith(TEN);
  ASSERT_TRUE(seekFromStart(file, 3));
  FaultInjection fault(FAULT_READ, 1);
  EXPECT_EQ(readBytes(file, 4), Bytes{});
  EXPECT_EQ(positionOf(file), 10);
}

TEST_F(SaveFileTest, FailingSizeGivesMinusOne) {
  openWith(TEN);
  FaultInjection fault(FAULT_SIZE, 1);
  EXPECT_EQ(length(file), -1);
  EXPECT_EQ(positionOf(file), 0);
}

}  // namespace
