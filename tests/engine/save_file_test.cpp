// The file layer against the real file system of the platform it was built
// for: POSIX natively, Win32 under Wine.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#endif

#include "faulty_methods.h"
#include "files/save_file.h"
#include "test_files.h"

namespace {

// Each byte equals its offset, so the bytes that come back from a read show where the read began.
const Bytes TEN{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// The handle opened by openWith is kept in the fixture, so TearDown closes it even when a test
// stops early.
struct SaveFileTest : ::testing::Test {
  TempDir dir;
  fs::path path = dir.path / "Save1.rxdata";
  SaveFile file;

  SaveFile openWith(const Bytes& content) {
    writeFile(path, content);
    file = openReadWrite(pathText(path)).value;
    EXPECT_TRUE(file);
    return file;
  }
  void TearDown() override { close(file); }
};

TEST_F(SaveFileTest, OpenRefusals) {
  // An empty path is NotFound, as is a missing file, which the open does not create.
  FileResult<SaveFile> opened = openReadWrite("");
  EXPECT_FALSE(opened.value);
  EXPECT_EQ(opened.error.kind, FileErrorKind::NotFound);
  opened = openReadWrite(pathText(dir.path / "missing.rxdata"));
  EXPECT_FALSE(opened.value);
  EXPECT_EQ(opened.error.kind, FileErrorKind::NotFound);
  EXPECT_FALSE(fs::exists(dir.path / "missing.rxdata"));  // never creates
  // A folder is NotAFile.
  opened = openReadWrite(pathText(dir.path));  // a directory
  EXPECT_FALSE(opened.value);
  EXPECT_EQ(opened.error.kind, FileErrorKind::NotAFile);
  writeFile(path, TEN);
  opened = openReadWrite(pathText(path));
  file = opened.value;
  EXPECT_TRUE(file);
  EXPECT_EQ(opened.error.kind, FileErrorKind::None);
}

TEST_F(SaveFileTest, OpenRefusesReadOnlyFile) {
  writeFile(path, TEN);
  // All write permissions are taken off the save.
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // If an append still opens, this user writes past permissions; the write bit goes back before
  // skipping.
  if (std::ofstream(path, std::ios::binary | std::ios::app)) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    GTEST_SKIP() << "this user may write read-only files (root, or Wine run by root)";
  }
  const FileResult<SaveFile> opened = openReadWrite(pathText(path));
  EXPECT_FALSE(opened.value);
  // The refused open leaves the bytes as they were, checked once write permission is back.
  EXPECT_EQ(opened.error.kind, FileErrorKind::AccessDenied);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(readFile(path), TEN);
}

#ifdef _WIN32
// Another program holds the save without sharing: it cannot be opened, and
// says so; one that holds it without delete sharing keeps it from being
// replaced.
TEST_F(SaveFileTest, HeldByAnotherProgram) {
  writeFile(path, TEN);
  // Share mode 0: no other open may share the file, so the open says InUse.
  HANDLE held = CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const FileResult<SaveFile> opened = openReadWrite(pathText(path));
  EXPECT_FALSE(opened.value);
  EXPECT_EQ(opened.error.kind, FileErrorKind::InUse);
  CloseHandle(held);

  file = openReadWrite(pathText(path)).value;
  ASSERT_TRUE(file);
  // This holder shares reading and writing but not deletion, so the replacement fails and the save
  // keeps its bytes.
  held = CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Text newPath = pathText(path) + ".new";
  const SaveFile newFile = createNewFile(newPath).value;
  ASSERT_TRUE(writeBytes(newFile, Bytes{1, 2}));
  EXPECT_FALSE(replaceFileWith(file, pathText(path), newFile, newPath));
  CloseHandle(held);
  close(newFile);
  EXPECT_EQ(readFile(path), TEN);
}
#endif

TEST_F(SaveFileTest, OpenNeverTruncates) {
  // The open keeps the file's length and starts at offset 0.
  openWith(TEN);
  EXPECT_EQ(length(file).value, 10);
  EXPECT_EQ(positionOf(file), 0);
}

TEST_F(SaveFileTest, ReadsAndSeeks) {
  openWith(TEN);
  EXPECT_EQ(readBytes(file, 10).value, TEN);
  EXPECT_EQ(positionOf(file), 10);
  // At the end a read gives nothing.
  EXPECT_EQ(readBytes(file, 1).value, Bytes{});

  ASSERT_TRUE(seekFromStart(file, 7));
  // Only 3 of the 4 asked bytes are left after offset 7; the position stops at 10.
  EXPECT_EQ(readBytes(file, 4).value, (Bytes{7, 8, 9}));
  EXPECT_EQ(positionOf(file), 10);

  ASSERT_TRUE(seekFromStart(file, 2));
  EXPECT_EQ(readBytes(file, 0).value, Bytes{});
  // A count of zero or below gives nothing and leaves the position at 2.
  EXPECT_EQ(readBytes(file, -3).value, Bytes{});
  EXPECT_EQ(positionOf(file), 2);

  // Seeking past the end is allowed and does not grow the file; a negative seek is refused and
  // keeps position 15.
  EXPECT_TRUE(seekFromStart(file, 15));
  EXPECT_EQ(length(file).value, 10);
  EXPECT_EQ(readBytes(file, 1).value, Bytes{});
  EXPECT_FALSE(seekFromStart(file, -1));
  EXPECT_EQ(positionOf(file), 15);
  EXPECT_EQ(readFile(path), TEN);
}

TEST_F(SaveFileTest, Writes) {
  openWith(TEN);
  // Writes overwrite in place from the position and move it past the written bytes.
  ASSERT_TRUE(writeBytes(file, Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(positionOf(file), 3);
  EXPECT_EQ(readFile(path), (Bytes{0xAA, 0xBB, 0xCC, 3, 4, 5, 6, 7, 8, 9}));  // visible at once by path

  ASSERT_TRUE(seekFromStart(file, 8));
  // From offset 8, five bytes run 3 past the end: the file grows to 13.
  ASSERT_TRUE(writeBytes(file, Bytes{1, 1, 1, 1, 1}));
  EXPECT_EQ(length(file).value, 13);
  EXPECT_EQ(positionOf(file), 13);
  EXPECT_EQ(readFile(path), (Bytes{0xAA, 0xBB, 0xCC, 3, 4, 5, 6, 7, 1, 1, 1, 1, 1}));

  // An empty write succeeds and changes nothing.
  EXPECT_TRUE(writeBytes(file, {}));
  EXPECT_EQ(length(file).value, 13);
}

TEST_F(SaveFileTest, ClosedAndNoneHandlesTouchNothing) {
  openWith(TEN);
  const SaveFile closed = file;
  close(file);
  close(file);  // a second close does nothing
  // A closed handle, NO_SAVE_FILE and a number never handed out all give the failure values:
  // length and position -1, empty reads, false, Unreadable.
  for (SaveFile h : {closed, NO_SAVE_FILE, SaveFile{987654}}) {
    EXPECT_EQ(length(h).value, -1);
    EXPECT_FALSE(seekFromStart(h, 0));
    EXPECT_EQ(readBytes(h, 4).value, Bytes{});
    EXPECT_FALSE(writeBytes(h, Bytes{1}));
    EXPECT_FALSE(flushFile(h));
    FileBytes whole;
    EXPECT_FALSE(readWholeFile(h, whole));
    EXPECT_EQ(matchFileContent(h, TEN), FileMatch::Unreadable);
    EXPECT_FALSE(isFileAt(h, pathText(path)));
    EXPECT_EQ(positionOf(h), -1);
    close(h);
  }
  EXPECT_EQ(readFile(path), TEN);
  // A new open never revives an old handle number.
  file = openReadWrite(pathText(path)).value;
  // Reopening gives a number other than the closed one, which stays dead.
  EXPECT_NE(file, closed);
  EXPECT_EQ(length(closed).value, -1);
}

TEST_F(SaveFileTest, PathsExistRenameAndRemove) {
  writeFile(path, TEN);
  EXPECT_TRUE(fileExists(pathText(path)));
  // A folder counts as existing; an empty path does not.
  EXPECT_TRUE(fileExists(pathText(dir.path)));
  EXPECT_FALSE(fileExists(pathText(dir.path / "nothing")));
  EXPECT_FALSE(fileExists(""));

  // A new name only: an existing file is never replaced.
  const fs::path backup = dir.path / "Save1.rxdata.BAK9";
  const fs::path temp = dir.path / "Save1.rxdata.tmp";
  writeFile(backup, Bytes(100, 0x55));
  writeFile(temp, TEN);
  // The target name exists, so the rename is refused and the old backup stays whole.
  EXPECT_FALSE(renameNewFile(pathText(temp), pathText(backup)));
  EXPECT_EQ(readFile(backup), Bytes(100, 0x55));
  fs::remove(backup);
  EXPECT_TRUE(renameNewFile(pathText(temp), pathText(backup)));
  EXPECT_EQ(readFile(backup), TEN);
  EXPECT_FALSE(fs::exists(temp));

  EXPECT_TRUE(removeFile(pathText(backup)));
  EXPECT_FALSE(fs::exists(backup));
  // Removing a missing file counts as done; an empty path fails.
  EXPECT_TRUE(removeFile(pathText(backup)));  // nothing there is no failure
  EXPECT_FALSE(removeFile(""));

  // A new file only where none is.
  EXPECT_FALSE(createNewFile(pathText(path)));
  EXPECT_EQ(readFile(path), TEN);
  const SaveFile created = createNewFile(pathText(temp)).value;
  ASSERT_TRUE(created);
  EXPECT_EQ(length(created).value, 0);
  close(created);
}

TEST_F(SaveFileTest, WholeFileReadAndComparison) {
  // 2 MiB + 5 bytes; the i >> 11 part makes far-apart blocks differ.
  Bytes big((2 << 20) + 5);  // more than one block of the comparison
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + (i >> 11));
  openWith(big);
  FileBytes content;
  ASSERT_TRUE(readWholeFile(file, content));
  EXPECT_TRUE(Bytes(content.begin(), content.end()) == big);
  // A whole read leaves the position at the end.
  EXPECT_EQ(positionOf(file), static_cast<std::int32_t>(big.size()));
  EXPECT_EQ(matchFileContent(file, big), FileMatch::Same);

  const struct { const char* what; std::function<void(Bytes&)> change; } changes[] = {
      {"last byte", [](Bytes& b) { b.back() ^= 1; }},
      {"first byte", [](Bytes& b) { b.front() ^= 1; }},
      {"a byte at a block's edge", [](Bytes& b) { b[1 << 20] ^= 1; }},
      {"one byte longer", [](Bytes& b) { b.push_back(0); }},
      {"one block shorter", [](Bytes& b) { b.resize(1 << 20); }},
      {"empty", [](Bytes& b) { b.clear(); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    Bytes other = big;
    c.change(other);
    // Each change is checked both ways: the file against the changed bytes, then the changed file
    // against the original, which shows the comparison reads what is in the file now.
    EXPECT_EQ(matchFileContent(file, other), FileMatch::Different);  // the file against other bytes
    writeFile(path, other);  // other bytes in the file, through its path
    EXPECT_EQ(matchFileContent(file, big), FileMatch::Different);
    EXPECT_EQ(matchFileContent(file, other), FileMatch::Same);
    // The original goes back before the next change.
    writeFile(path, big);
  }
  // An empty file reads whole as empty and matches empty bytes.
  writeFile(path, {});
  EXPECT_TRUE(readWholeFile(file, content));
  EXPECT_TRUE(content.empty());
  EXPECT_EQ(matchFileContent(file, Bytes{}), FileMatch::Same);
}

TEST_F(SaveFileTest, IsFileAtFollowsTheFileNotTheName) {
  openWith(TEN);
  EXPECT_TRUE(isFileAt(file, pathText(path)));
  // Rewriting through the path keeps the same file, so the handle still matches the name.
  writeFile(path, Bytes{1});  // rewritten in place: the same file
  EXPECT_TRUE(isFileAt(file, pathText(path)));
  // A missing path and another file are not this handle's file.
  EXPECT_FALSE(isFileAt(file, pathText(dir.path / "elsewhere")));
  const fs::path other = dir.path / "other";
  writeFile(other, TEN);
  EXPECT_FALSE(isFileAt(file, pathText(other)));
#ifndef _WIN32
  // On POSIX, a file renamed onto the save's name makes the name refer to a different file.
  fs::rename(other, path);  // another file took the name
  EXPECT_FALSE(isFileAt(file, pathText(path)));
#endif
}

// The new file takes the save's place with the save's attributes, and the
// handle goes on with the new file.
TEST_F(SaveFileTest, ReplaceFileWith) {
  openWith(TEN);
#ifdef _WIN32
  // The old save gets marks of its own, to check that the new file takes them over.
  SetFileAttributesW(path.wstring().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
#else
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  const Text newPath = pathText(path) + ".new";
  const SaveFile newFile = createNewFile(newPath).value;
  ASSERT_TRUE(newFile);
  ASSERT_TRUE(writeBytes(newFile, Bytes{7, 7, 7}));
  ASSERT_TRUE(flushFile(newFile));
  // After the swap the path has the new bytes, the ".new" name is gone, and the new file's handle
  // is given up to the save's handle.
  ASSERT_TRUE(replaceFileWith(file, pathText(path), newFile, newPath));
  EXPECT_EQ(readFile(path), (Bytes{7, 7, 7}));
  EXPECT_FALSE(fs::exists(path.string() + ".new"));
  EXPECT_EQ(length(newFile).value, -1);  // its handle is the save's now
  EXPECT_EQ(length(file).value, 3);
  // The save's handle now reads the new file from offset 0, so a one-byte write gives 9 7 7.
  EXPECT_EQ(positionOf(file), 0);
  EXPECT_TRUE(isFileAt(file, pathText(path)));
  ASSERT_TRUE(writeBytes(file, Bytes{9}));
  EXPECT_EQ(readFile(path), (Bytes{9, 7, 7}));
#ifdef _WIN32
  // The attributes set on the old file are now on the new one.
  EXPECT_EQ(GetFileAttributesW(path.wstring().c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
#else
  // The old file's permissions are now the new file's.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif

  // A replacement that fails leaves the old file; the old handle is closed.
  const SaveFile another = createNewFile(newPath).value;
  ASSERT_TRUE(another);
  {
    // The first rename fails, so the replacement fails.
    FaultInjection fault(FAULT_RENAME, 1);
    EXPECT_FALSE(replaceFileWith(file, pathText(path), another, newPath));
  }
  // The save's handle is closed even so; the new file's handle stays open for the caller to close,
  // and the path keeps 9 7 7.
  EXPECT_EQ(length(file).value, -1);
  EXPECT_TRUE(another);
  close(another);
  EXPECT_EQ(readFile(path), (Bytes{9, 7, 7}));
}

TEST_F(SaveFileTest, ChineseFolderAndFileName) {
  // Folder and file names outside ASCII: open, existence, identity, a new file and a rename must
  // all work with them.
  const fs::path folder = dir.path / fs::path(u8"星砂奇谭存档");
  fs::create_directory(folder);
  const fs::path save = folder / fs::path(u8"存档1.rxdata");
  writeFile(save, TEN);
#ifdef _WIN32
  // The engine's text is GBK: the name's bytes in code page 936.
  EXPECT_NE(pathText(save).find("\xD0\xC7\xC9\xB0"), Text::npos);  // 星砂
#endif
  file = openReadWrite(pathText(save)).value;
  ASSERT_TRUE(file);
  EXPECT_EQ(length(file).value, 10);
  EXPECT_TRUE(fileExists(pathText(save)));
  EXPECT_TRUE(isFileAt(file, pathText(save)));
  const SaveFile backup = createNewFile(pathText(save) + ".tmp").value;
  ASSERT_TRUE(writeBytes(backup, TEN));
  close(backup);
  // The rename to a backup name works on these names too, and the file under that name holds the
  // ten bytes.
  EXPECT_TRUE(renameNewFile(pathText(save) + ".tmp", pathText(save) + ".BAK1"));
  EXPECT_EQ(readFile(folder / fs::path(u8"存档1.rxdata.BAK1")), TEN);
}

TEST_F(SaveFileTest, FilesOf2GiBHaveNoLength) {
  writeFile(path, {});
  std::error_code error;
  // 2^31 bytes, one more than the largest 32-bit signed length.
  fs::resize_file(path, std::uintmax_t{1} << 31, error);  // sparse: costs no disk
  if (error) GTEST_SKIP() << "cannot make a 2 GiB file here: " << error.message();
  file = openReadWrite(pathText(path)).value;
  ASSERT_TRUE(file);
  // The length is -1, but reading from the start still works.
  EXPECT_EQ(length(file).value, -1);
  EXPECT_EQ(readBytes(file, 4).value, (Bytes{0, 0, 0, 0}));
  FileBytes whole;
  // A whole read of such a file fails.
  EXPECT_FALSE(readWholeFile(file, whole));
  // Writing two bytes at 0x7FFFFFFE would end at 2^31, past the 32-bit range; the write is refused
  // and the file keeps its size.
  ASSERT_TRUE(seekFromStart(file, 0x7FFFFFFE));
  EXPECT_FALSE(writeBytes(file, Bytes{1, 2}));
  close(file);
  EXPECT_EQ(fs::file_size(path), std::uintmax_t{1} << 31);
}

// Every OS call of a write fails in turn: it gives false and the position
// goes back to where it began.
TEST_F(SaveFileTest, FailingWriteGivesFalseAndKeepsThePosition) {
  openWith(TEN);
  ASSERT_TRUE(seekFromStart(file, 3));
  {
    // The first OS call of the write fails.
    FaultInjection fault(FAULT_WRITE, 1);
    EXPECT_FALSE(writeBytes(file, Bytes{1, 2, 3, 4}));
  }
  // The position is back at 3, and the handle still writes.
  EXPECT_EQ(positionOf(file), 3);
  EXPECT_TRUE(file);  // still open and usable
  EXPECT_TRUE(writeBytes(file, Bytes{1}));
}

TEST_F(SaveFileTest, FailingReadGivesNothingAndMovesToTheEnd) {
  openWith(TEN);
  ASSERT_TRUE(seekFromStart(file, 3));
  // The failed read gives nothing and leaves the position at the end, 10.
  FaultInjection fault(FAULT_READ, 1);
  EXPECT_EQ(readBytes(file, 4).value, Bytes{});
  EXPECT_EQ(positionOf(file), 10);
}

TEST_F(SaveFileTest, FailingSizeGivesMinusOne) {
  openWith(TEN);
  FaultInjection fault(FAULT_SIZE, 1);
  // With the size call failing the length is -1, and the position stays 0.
  EXPECT_EQ(length(file).value, -1);
  EXPECT_EQ(positionOf(file), 0);
}

// The back end's one table: each system number that the callers tell apart
// has its kind and keeps its number; any other is Other.
TEST(SystemFileError, EachNumberHasItsKind) {
  using enum FileErrorKind;
  // Each system code and the kind it must map to; the error must also keep the code. EXDEV (or
  // ERROR_NOT_SAME_DEVICE) and the unused 0x7FFF are Other.
  const struct { std::int32_t code; FileErrorKind kind; } cases[] = {
#ifndef _WIN32
      {ENOENT, NotFound},      {ENOTDIR, NotFound},      {EISDIR, NotAFile},    {EACCES, AccessDenied},
      {EPERM, AccessDenied},   {EROFS, ReadOnlyFileSystem}, {ETXTBSY, InUse},   {EBUSY, InUse},
      {EEXIST, Exists},        {ENOSPC, DiskFull},       {EDQUOT, DiskFull},    {EFBIG, TooLarge},
      {ENAMETOOLONG, NameTooLong}, {EBADF, NotOpen},     {ENOMEM, OutOfMemory}, {EIO, Io},
      {EXDEV, Other},          {0x7FFF, Other},
#else
      {ERROR_FILE_NOT_FOUND, NotFound},          {ERROR_PATH_NOT_FOUND, NotFound},
      {ERROR_ACCESS_DENIED, AccessDenied},       {ERROR_WRITE_PROTECT, ReadOnlyFileSystem},
      {ERROR_SHARING_VIOLATION, InUse},          {ERROR_LOCK_VIOLATION, InUse},
      {ERROR_FILE_EXISTS, Exists},               {ERROR_ALREADY_EXISTS, Exists},
      {ERROR_DISK_FULL, DiskFull},               {ERROR_HANDLE_DISK_FULL, DiskFull},
      {ERROR_FILE_TOO_LARGE, TooLarge},
      {ERROR_FILENAME_EXCED_RANGE, NameTooLong}, {ERROR_INVALID_HANDLE, NotOpen},
      {ERROR_NOT_ENOUGH_MEMORY, OutOfMemory},    {ERROR_IO_DEVICE, Io},
      {ERROR_NOT_SAME_DEVICE, Other},            {0x7FFF, Other},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The kind comes from the table and the code is kept as it was.
    EXPECT_EQ(systemFileError(c.code), (FileError{c.kind, c.code}));
  }
}

// The OS call that fails says why, and its number and kind reach the
// caller of the file layer, through the steps in between.
TEST_F(SaveFileTest, AFailingCallsErrorReachesTheCaller) {
  using enum FileErrorKind;
  // Each case makes its first OS call of one sort fail with a chosen system code, and the call at
  // the top must return that same code with the kind the table gives it.
  openWith(TEN);
  const Text copy = pathText(dir.path / "copy");
  FileBytes whole;
  const struct {
    const char* what;
    unsigned fault;
    std::int32_t code;
    FileErrorKind kind;
    std::function<FileError()> call;
  } cases[] = {
      {"a write on a full disk", FAULT_WRITE, OS_DISK_FULL, DiskFull, [&] { return writeBytes(file, TEN).error; }},
      {"a flush", FAULT_FLUSH, OS_IO_ERROR, Io, [&] { return flushFile(file).error; }},
      {"the length", FAULT_SIZE, OS_IO_ERROR, Io, [&] { return length(file).error; }},
      {"a read", FAULT_READ, OS_IO_ERROR, Io, [&] { return readBytes(file, 4).error; }},
      {"the whole file read", FAULT_READ, OS_IO_ERROR, Io, [&] { return readWholeFile(file, whole).error; }},
      {"the comparison", FAULT_READ, OS_IO_ERROR, Io, [&] { return matchFileContent(file, TEN).error; }},
      {"an open of a file held without sharing", FAULT_OPEN, OS_HELD, InUse,
       [&] { return openReadWrite(pathText(path)).error; }},
      {"an open of a file this user may not write", FAULT_OPEN, OS_DENIED, AccessDenied,
       [&] { return openReadWrite(pathText(path)).error; }},
      {"the lock", FAULT_LOCK, OS_IO_ERROR, Io, [&] { return lockFile(pathText(path), 0).error; }},
      {"a whole new file, its write on a full disk", FAULT_WRITE, OS_DISK_FULL, DiskFull,
       [&] { return writeWholeNewFile(copy, copy, TEN).error; }},
      {"a whole new file, its name taken meanwhile", FAULT_RENAME, OS_NAME_TAKEN, Exists,
       [&] { return writeWholeNewFile(copy, copy, TEN).error; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileError error;
    {
      // Fail makes the faulted call report c.code, which the error must then carry.
      FaultInjection fault(c.fault, 1, FaultAction::Fail, c.code);
      error = c.call();
      EXPECT_TRUE(FaultInjection::failed());
    }
    EXPECT_EQ(error, (FileError{c.kind, c.code}));
    // No case leaves the copy or any temporary file behind, not even the whole new file whose
    // rename failed.
    EXPECT_FALSE(fs::exists(dir.path / "copy"));
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
  }
}

#ifndef _WIN32
// A real refusal of the system: the process's file-size limit (ulimit -f)
// stops a write with EFBIG, which says TooLarge; the new file that could
// not be written whole is not left.
TEST_F(SaveFileTest, FileSizeLimitSaysTooLarge) {
  // A 4096-byte limit; a lower limit already set would stop the test's own setup, so it is
  // skipped.
  constexpr rlim_t LIMIT = 4096;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < LIMIT) GTEST_SKIP() << "a file-size limit below the test's";
  openWith(TEN);
  // At 4090 a 100-byte write would end at 4190, past the limit.
  ASSERT_TRUE(seekFromStart(file, LIMIT - 6));
  const Text copy = pathText(dir.path / "copy");
  // Beyond the limit the write fails with EFBIG, not with the signal that
  // would end the process.
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = old;
  limited.rlim_cur = LIMIT;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const FileStatus written = writeBytes(file, Bytes(100, 1));
  // 8192 bytes are twice the limit, so the whole new file cannot be written.
  const FileStatus whole = writeWholeNewFile(copy, copy, Bytes(2 * LIMIT, 2));
  // Limit and handler are restored before any check.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(written.error, (FileError{FileErrorKind::TooLarge, EFBIG}));
  // The failed write leaves the position at 4090.
  EXPECT_EQ(positionOf(file), static_cast<std::int32_t>(LIMIT - 6));
  EXPECT_EQ(whole.error, (FileError{FileErrorKind::TooLarge, EFBIG}));
  // The whole-file write that failed leaves neither the copy nor a temporary file.
  EXPECT_FALSE(fs::exists(dir.path / "copy"));
  EXPECT_TRUE(tempFilesIn(dir.path).empty());
}
#endif

}  // namespace
