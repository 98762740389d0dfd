// saveedit-cli end to end: the built program run on small saves, its output
// and exit status checked. Natively the POSIX build, under Wine the .exe.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <cstring>
#include <ctime>
#include <iostream>

#include "base/clock.h"
#include "files/save_file.h"
#include "run_process.h"
#include "save_fixtures.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "text/wide_text.h"
#else
#include <sys/stat.h>

#include "text/utf8_text.h"
#endif

namespace {

std::string bytes(std::u8string_view utf8) { return std::string(utf8.begin(), utf8.end()); }

// What the tool writes to a redirected standard error for a message: UTF-8
// on Linux, the console's code page on Windows.
std::string consoleText(std::u8string_view utf8) {
#ifdef _WIN32
  const std::string in = bytes(utf8);
  std::wstring wide(in.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), wide.data(), static_cast<int>(wide.size()))));
  UINT codePage = GetConsoleOutputCP();
  if (codePage == 0) codePage = GetOEMCP();
  std::string out(wide.size() * 4, '\0');
  out.resize(static_cast<std::size_t>(WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                                          out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
#else
  return bytes(utf8);
#endif
}

// The notice of the day's backup after a change through `save` (as the
// command named it): where the backup went, and this tool's command that
// puts it back.
std::string backupNoticeOf(const fs::path& save, const fs::path& backup) {
  return consoleText(u8"存档已自动备份为") + "\n" + consoleText(backup.u8string()) + "\n" +
         consoleText(u8"如果修改后存档无法读取请自行手动还原！\n（也可以用 saveedit-cli restore \"") +
         consoleText(save.u8string()) + "\" " + consoleText(backup.filename().u8string()) + consoleText(u8" 换回。）") + "\n";
}

// A text as typed on the command line, in the form runProgram takes it.
Text typed(std::u8string_view utf8) {
#ifdef _WIN32
  const std::string in = bytes(utf8);
  std::wstring wide(in.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), wide.data(), static_cast<int>(wide.size()))));
  return wideToText(wide);
#else
  return utf8ToText(bytes(utf8)).value_or("");
#endif
}

// A path as the tool prints it: UTF-8.
std::string textAsUtf8ForTest(const Text& text) {
#ifdef _WIN32
  const std::wstring wide = textToWide(text);
  std::string out(wide.size() * 4, '\0');
  out.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                          out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
#else
  return textToUtf8(text).value_or(text);
#endif
}

std::string lines(std::string text) {
  std::string out;
  for (char c : text) if (c != '\r') out += c;
  return out;
}

std::vector<fs::path> backupsIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("Save1.rxdata.BAK")) found.push_back(entry.path());
  }
  return found;
}

struct CliTest : ::testing::Test {
  TempDir dir;
  const fs::path cli = builtProgram("saveedit-cli");

  ProcessResult show(const fs::path& save) { return runProgram(cli, {"show", pathText(save)}); }

  // A game's folder with its Data (the fixtures' game), for the names.
  fs::path gameFolder() {
    const fs::path folder = dir.path / "game";
    fs::create_directories(folder / "Data");
    for (const auto& entry : fs::directory_iterator(saveFixture("game") / "Data")) {
      fs::copy_file(entry.path(), folder / "Data" / entry.path().filename());
    }
    return folder;
  }
};

TEST_F(CliTest, ShowsEachFieldForm) {
  const struct { const char* what; Bytes content; const char* amount; } cases[] = {
      {"short form", saveWithField({0x69}), "100"},
      {"header 0", saveWithField({0x00}), "0"},
      {"one byte", saveWithField({0x01, 0xC8}), "200"},
      {"two bytes", saveWithField({0x02, 0x2C, 0x01}), "300"},
      {"three bytes", saveWithField({0x03, 0x70, 0x11, 0x01}), "70000"},
      {"four bytes", saveWithField({0x04, 0xFF, 0xE0, 0xF5, 0x05}), "99999999"},
      {"short form 7A", saveWithField({0x7A}), "117"},
      {"short form 7F", saveWithField({0x7F}), "122"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path save = dir.path / "Save1.rxdata";
    writeFile(save, c.content);
    const ProcessResult r = show(save);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(lines(r.out), std::string(c.amount) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readFile(save), c.content);
  }
}

TEST_F(CliTest, RefusalsPrintTheMessageAndExit1) {
  const struct { const char* what; Bytes content; std::u8string_view message; } cases[] = {
      {"negative", saveWithField({0x04, 0xFF, 0xFF, 0xFF, 0xFF}), u8"无法识别的存档！"},
      {"header 80 (negative)", saveWithField({0x80}), u8"无法识别的存档！"},
      {"header FF, one byte: -1", saveWithField({0xFF, 0xFF}), u8"无法识别的存档！"},
      {"a dump cut short", firstBytes(saveWithField({0x69}), 30),
       u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它，不能修改！"},
      {"no game signature", saveWithField({0x69}, false, true), u8"无法识别的存档"},
      {"no money signature", saveWithField({0x69}, true, false), u8"无法识别的存档"},
      {"empty file", {}, u8"无法识别的存档"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path save = dir.path / "Save2.rxdata";
    writeFile(save, c.content);
    const ProcessResult r = show(save);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines(r.err), consoleText(c.message) + "\n");
  }
  const ProcessResult missing = show(dir.path / "missing.rxdata");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(lines(missing.err), consoleText(u8"无法识别的存档") + "\n");
}

TEST_F(CliTest, SaveInAChineseFolder) {
  const fs::path folder = dir.path / fs::path(u8"星砂奇谭 存档");
  fs::create_directory(folder);
  const fs::path save = folder / "Save3.rxdata";
  writeFile(save, saveWithField({0x02, 0x10, 0x27}));
  const ProcessResult r = show(save);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(lines(r.out), "10000\n");
}

// Any folder name the OS can hold: characters beyond GBK (Korean, an emoji,
// CJK Extension B) take GB18030's four-byte forms inside the engine.
TEST_F(CliTest, SavesInFoldersOfAnyName) {
  for (const std::u8string_view name : {u8"한글 폴더", u8"存档 😀", u8"𠀀𠀁"}) {
    const fs::path folder = dir.path / fs::path(name);
    SCOPED_TRACE(folder.string());
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path save = folder / "Save1.rxdata";
    const Bytes original = saveWithField({0x02, 0x2C, 0x01});
    writeFile(save, original);

    const ProcessResult shown = show(save);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(lines(shown.out), "300\n");

    const ProcessResult set = runProgram(cli, {"set", pathText(save), "70000"});
    EXPECT_EQ(set.exitCode, 0);
    EXPECT_EQ(readFile(save), saveWithField({0x03, 0x70, 0x11, 0x01}));
    const auto backups = backupsIn(folder);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFile(backups[0]), original);
    EXPECT_EQ(lines(set.err), backupNoticeOf(save, backups[0]));
  }
}

#ifdef _WIN32
fs::path knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  fs::path folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) folder = path;
  CoTaskMemFree(path);
  return folder;
}

// Denies every write to the file, root's too, as Windows' permissions deny
// a user's: chattr +i on its Linux path, through Wine's start /unix (or
// gives writes back). False where that cannot be done.
bool setWriteDenied(const fs::path& path, bool denied) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  const auto unixName =
      reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name"));
  if (unixName == nullptr) return false;
  char* name = unixName(path.c_str());
  if (name == nullptr) return false;
  std::wstring command = std::wstring(L"start.exe /wait /unix /usr/bin/chattr ") + (denied ? L"+i \"" : L"-i \"");
  std::wstring wideName(std::strlen(name) + 1, L'\0');
  wideName.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, name, -1, wideName.data(), static_cast<int>(wideName.size())) - 1));
  command += wideName + L"\"";
  HeapFree(GetProcessHeap(), 0, name);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Polled: the flag is the file system's, seen when a write is refused.
  for (int tries = 0; tries < 300; ++tries) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    const bool writable = h != INVALID_HANDLE_VALUE;
    if (writable) CloseHandle(h);
    if (writable != denied) return true;
    Sleep(100);
  }
  return false;
}

// A save in Program Files (x86) that may not be written, and no copy in the
// VirtualStore yet: show makes none; set, through the short (8.3) spelling
// of the path, makes the copy under its long name, which holds the edit and
// gets the (long-named) backup; the original stays as it was; the copy,
// written last, is what opens from then on.
TEST_F(CliTest, WriteDeniedSaveUnderProgramFiles) {
  const fs::path game = knownFolder(FOLDERID_ProgramFilesX86) / fs::path(u8"星砂奇谭 只读存档") / dir.path.filename();
  const fs::path store = knownFolder(FOLDERID_LocalAppData) / "VirtualStore" / game.relative_path();
  fs::create_directories(game);
  const fs::path original = game / "Save1.rxdata";
  struct Cleanup {
    fs::path original, store;
    ~Cleanup() {
      setWriteDenied(original, false);
      std::error_code ignored;
      fs::remove_all(original.parent_path().parent_path(), ignored);
      fs::remove_all(store.parent_path(), ignored);
    }
  } cleanup{original, store};
  writeFile(original, saveWithField({0x69}));
  if (!setWriteDenied(original, true)) GTEST_SKIP() << "cannot deny writes to a file here";

  // A restore onto it says why it cannot be done, and writes nothing.
  writeFile(game / "Save1.rxdata.BAK5", readFile(saveFixture("gold_300.rxdata")));
  const ProcessResult denied = runProgram(cli, {"restore", pathText(original), "Save1.rxdata.BAK5"});
  EXPECT_EQ(denied.exitCode, 1);
  EXPECT_EQ(lines(denied.err), consoleText(u8"无法写入存档（文件只读或没有权限），存档未修改！") + "\n");
  EXPECT_EQ(readFile(original), saveWithField({0x69}));
  EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 2);
  fs::remove(game / "Save1.rxdata.BAK5");

  const ProcessResult shown = show(original);
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(lines(shown.out), "100\n");
  EXPECT_FALSE(fs::exists(store / "Save1.rxdata"));

  std::wstring shortPath(32768, L'\0');
  shortPath.resize(GetShortPathNameW(original.c_str(), shortPath.data(), 32768));
  ASSERT_FALSE(shortPath.empty());
  const ProcessResult set = runProgram(cli, {"set", wideToText(shortPath), "200"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(readFile(store / "Save1.rxdata"), saveWithField({0x01, 0xC8}));
  EXPECT_EQ(readFile(original), saveWithField({0x69}));
  const auto backups = backupsIn(store);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFile(backups[0]), saveWithField({0x69}));
  EXPECT_NE(lines(set.err).find(consoleText(backups[0].u8string())), std::string::npos) << set.err;

  const ProcessResult again = show(original);
  EXPECT_EQ(lines(again.out), "200\n");
  EXPECT_EQ(lines(again.err), consoleText(u8"打开的是游戏实际使用的存档（VirtualStore 中的副本）：") + "\n" +
                                  consoleText((store / "Save1.rxdata").u8string()) + "\n");

  // The other way round: the original written later (the game run as
  // administrator). It is what opens; a change goes to the copy. What the
  // player opened (the original) becomes the backup the notice names, the
  // copy's own older bytes are kept under the next name, and the original
  // stays.
  ASSERT_TRUE(setWriteDenied(original, false));
  writeFile(original, saveWithField({0x02, 0x2C, 0x01}));
  fs::last_write_time(original, fs::last_write_time(store / "Save1.rxdata") + std::chrono::hours(1));
  ASSERT_TRUE(setWriteDenied(original, true));
  const ProcessResult newer = show(original);
  EXPECT_EQ(lines(newer.out), "300\n");
  EXPECT_EQ(newer.err, "");
  const ProcessResult toCopy = runProgram(cli, {"set", pathText(original), "70000"});
  EXPECT_EQ(toCopy.exitCode, 0) << toCopy.err;
  EXPECT_EQ(readFile(store / "Save1.rxdata"), saveWithField({0x03, 0x70, 0x11, 0x01}));
  EXPECT_EQ(readFile(original), saveWithField({0x02, 0x2C, 0x01}));
  const std::string day = std::to_string(localDateOf(static_cast<std::int64_t>(std::time(nullptr))).day);
  EXPECT_EQ(backupsIn(store).size(), 3u);
  const fs::path opened = store / ("Save1.rxdata.BAK" + day + "-2");
  EXPECT_EQ(readFile(opened), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_NE(lines(toCopy.err).find(consoleText(opened.u8string())), std::string::npos) << toCopy.err;
  EXPECT_EQ(readFile(store / ("Save1.rxdata.BAK" + day + "-3")), saveWithField({0x01, 0xC8}));
}

// A game under Program Files (x86) keeps its current saves in the user's
// VirtualStore: the tool edits that copy, and its backup goes beside it.
TEST_F(CliTest, SaveUnderProgramFilesIsTheVirtualStoreCopy) {
  const fs::path game = knownFolder(FOLDERID_ProgramFilesX86) / fs::path(u8"星砂奇谭 测试") / dir.path.filename();
  const fs::path store = knownFolder(FOLDERID_LocalAppData) / "VirtualStore" / game.relative_path();
  ASSERT_FALSE(game.empty());
  struct Cleanup {
    fs::path a, b;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(a.parent_path(), ignored);
      fs::remove_all(b.parent_path(), ignored);
    }
  } cleanup{game, store};
  fs::create_directories(game);
  fs::create_directories(store);
  const Bytes old = saveWithField({0x69});
  const Bytes current = saveWithField({0x02, 0x2C, 0x01});
  writeFile(game / "Save1.rxdata", old);
  writeFile(store / "Save1.rxdata", current);

  // Which file is open is said on standard error; standard output is the amount alone.
  const std::string opened = consoleText(u8"打开的是游戏实际使用的存档（VirtualStore 中的副本）：") + "\n" +
                             consoleText((store / "Save1.rxdata").u8string()) + "\n";
  const ProcessResult shown = show(game / "Save1.rxdata");
  EXPECT_EQ(shown.exitCode, 0);
  EXPECT_EQ(lines(shown.out), "300\n");
  EXPECT_EQ(lines(shown.err), opened);
  // The same folder spelled short (8.3) or as \\?\ is the same virtualised folder.
  std::wstring shortPath(32768, L'\0');
  shortPath.resize(GetShortPathNameW((game / "Save1.rxdata").c_str(), shortPath.data(), 32768));
  for (const std::wstring& spelling : {shortPath, L"\\\\?\\" + (game / "Save1.rxdata").wstring()}) {
    if (spelling.empty()) continue;
    const ProcessResult other = runProgram(cli, {"show", wideToText(spelling)});
    EXPECT_EQ(lines(other.out), "300\n") << wideToText(spelling);
    EXPECT_EQ(lines(other.err), opened);
  }

  const ProcessResult set = runProgram(cli, {"set", pathText(game / "Save1.rxdata"), "70000"});
  EXPECT_EQ(set.exitCode, 0);
  EXPECT_EQ(readFile(store / "Save1.rxdata"), saveWithField({0x03, 0x70, 0x11, 0x01}));
  EXPECT_EQ(readFile(game / "Save1.rxdata"), old);
  const auto backups = backupsIn(store);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFile(backups[0]), current);
  EXPECT_TRUE(backupsIn(game).empty());
  EXPECT_EQ(lines(set.err), opened + backupNoticeOf(game / "Save1.rxdata", backups[0]));
}
#endif

TEST_F(CliTest, UsageErrorsExit2) {
  const std::vector<std::vector<Text>> bad = {{},         {"show"},      {"show", ""},      {"lists", "x"},
                                              {"show", "a", "b"}, {"set", "a"}, {"set", "", "1"}, {"set", "a", "1", "2"},
                                              {"--help", "x"}, {"--version", "x"}, {"-h"}};
  for (const auto& args : bad) {
    const ProcessResult r = runProgram(cli, args);
    EXPECT_EQ(r.exitCode, 2) << args.size();
    EXPECT_NE(r.err.find("usage: saveedit-cli"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

// A script's amount is plain digits up to 99999999; anything else is a usage
// error and leaves the save alone.
TEST_F(CliTest, SetTakesOnlyPlainDigits) {
  const fs::path save = dir.path / "Save1.rxdata";
  const Bytes original = saveWithField({0x69});
  writeFile(save, original);
  const Text notAmounts[] = {"abc", "12abc", "", "-1", "+5", " 5", "5 ", "1e3", "0x10", "100000000",
                             "99999999999999999999", typed(u8"１２３")};
  for (const Text& amount : notAmounts) {
    const ProcessResult r = runProgram(cli, {"set", pathText(save), amount});
    EXPECT_EQ(r.exitCode, 2) << "'" << amount << "'";
    EXPECT_NE(r.err.find("usage: saveedit-cli"), std::string::npos) << "'" << amount << "'";
  }
  EXPECT_EQ(readFile(save), original);
  EXPECT_TRUE(backupsIn(dir.path).empty());

  const struct { Text amount; Bytes field; } amounts[] = {
      {"0", {0x01, 0x00}}, {"00000000099999999", {0x04, 0xFF, 0xE0, 0xF5, 0x05}}, {"007", {0x01, 0x07}}};
  for (const auto& c : amounts) {
    const ProcessResult r = runProgram(cli, {"set", pathText(save), c.amount});
    EXPECT_EQ(r.exitCode, 0) << c.amount;
    EXPECT_EQ(readFile(save), saveWithField(c.field)) << c.amount;
  }
}

TEST_F(CliTest, HelpAndVersion) {
  const ProcessResult help = runProgram(cli, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(lines(help.out).starts_with("usage: saveedit-cli show PATH\n"));
  EXPECT_EQ(help.err, "");

  const ProcessResult version = runProgram(cli, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.err, "");
#ifdef _WIN32
  // The same as the window program's version information.
  const std::wstring exe = builtProgram("saveedit").wstring();
  std::vector<std::uint8_t> info(GetFileVersionInfoSizeW(exe.c_str(), nullptr));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
  const std::string expected = "saveedit-cli " + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                               std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                               std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                               std::to_string(LOWORD(fixed->dwFileVersionLS)) + "\n";
  EXPECT_EQ(lines(version.out), expected);
#else
  EXPECT_TRUE(lines(version.out).starts_with("saveedit-cli ")) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '.'), 3) << version.out;
#endif
}

TEST_F(CliTest, SetChangesEachFieldFormAndBacksUpOnce) {
  const struct { const char* what; Bytes before; Text amount; Bytes after; } cases[] = {
      {"same size", {0x02, 0x2C, 0x01}, "40000", {0x02, 0x40, 0x9C}},
      {"short form", {0x69}, "200", {0x01, 0xC8}},
      {"header 0", {0x00}, "5", {0x01, 0x05}},
      {"shrinks", {0x03, 0x70, 0x11, 0x01}, "300", {0x02, 0x2C, 0x01}},
      {"largest", {0x01, 0x00}, "99999999", {0x04, 0xFF, 0xE0, 0xF5, 0x05}},
  };
  int i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir.path / std::to_string(i++);
    fs::create_directory(folder);
    const fs::path save = folder / "Save1.rxdata";
    const Bytes original = saveWithField(c.before);
    writeFile(save, original);

    const ProcessResult r = runProgram(cli, {"set", pathText(save), c.amount});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(save), saveWithField(c.after));
    const auto backups = backupsIn(folder);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFile(backups[0]), original);
    EXPECT_EQ(lines(r.err), backupNoticeOf(save, backups[0]));

    // The same day again: no second backup, no notice.
    const ProcessResult again = runProgram(cli, {"set", pathText(save), "7"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(readFile(save), saveWithField({0x01, 0x07}));
    EXPECT_EQ(backupsIn(folder).size(), 1u);
    EXPECT_EQ(readFile(backups[0]), original);
  }
}

TEST_F(CliTest, SetRefusalsExit1AndLeaveTheSave) {
  const fs::path save = dir.path / "Save1.rxdata";
  writeFile(save, saveWithField({0x80}));
  const ProcessResult refused = runProgram(cli, {"set", pathText(save), "5"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(lines(refused.err), consoleText(u8"无法识别的存档！") + "\n");
  EXPECT_EQ(readFile(save), saveWithField({0x80}));
}

// info --json says what Ruby's own Marshal reads in each save (the judge:
// the JSON that tests/fixtures/make_saves.rb wrote beside each fixture),
// key by key, with the file's last change as ISO 8601; the text for people
// says the same in lines.
TEST_F(CliTest, InfoAgreesWithRuby) {
  for (const char* name : {"gold_0.rxdata", "gold_118.rxdata", "gold_99999999.rxdata", "system_gold_300.rxdata",
                           "actor_gold_70000.rxdata", "odd_name_300.rxdata", "big_gold_300.rxdata"}) {
    SCOPED_TRACE(name);
    const fs::path save = saveFixture(name);
    const ProcessResult r = runProgram(cli, {"info", "--json", pathText(save)});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json got = nlohmann::json::parse(r.out);
    const Bytes expectedText = readFile(fs::path(save).concat(".json"));
    const nlohmann::json expected = nlohmann::json::parse(expectedText.begin(), expectedText.end());
    EXPECT_EQ(got["modified"], isoTimeUtc(pathInfo(pathText(save)).modified));
    got.erase("modified");
    EXPECT_EQ(got, expected) << got.dump() << "\n" << expected.dump();
  }
  const ProcessResult text = runProgram(cli, {"info", pathText(saveFixture("gold_300.rxdata"))});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_EQ(lines(text.out).substr(0, lines(text.out).find(bytes(u8"修改时间："))),
            bytes(u8"魔币：300\n游戏时间：01:02:05\n存档次数：7\n步数：4321\n地图：3 幽暗森林\n队伍：阿尔西斯 Lv12、巴兹 Lv10\n"));
  for (const auto& [content, message] : std::vector<std::pair<Bytes, std::u8string_view>>{
           {Bytes{'n', 'o', 'p', 'e'}, u8"无法识别的存档"},
           {firstBytes(saveWithField({0x69}), 30), u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它，不能修改！"}}) {
    writeFile(dir.path / "Save1.rxdata", content);
    const ProcessResult refused = runProgram(cli, {"info", pathText(dir.path / "Save1.rxdata")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(lines(refused.err), consoleText(message) + "\n");
  }
}

// list: every Save*.rxdata of a folder in the order of its number, with its
// summary or why there is none; other files left out. The map's name comes
// from the game's data, here packed in Game.rgssad.
TEST_F(CliTest, ListSummarisesTheFoldersSaves) {
  const Bytes save = readFile(saveFixture("gold_300.rxdata"));
  for (const char* name : {"Save10.rxdata", "Save2.rxdata", "save1.rxdata"}) writeFile(dir.path / name, save);
  writeFile(dir.path / "Game.rgssad", readFile(saveFixture("game_packed/Game.rgssad")));
  writeFile(dir.path / "Save3.rxdata", Bytes{'n', 'o', 'p', 'e'});
  writeFile(dir.path / "notes.txt", save);
  writeFile(dir.path / "Save2.rxdata.BAK9", save);
  const ProcessResult r = runProgram(cli, {"list", "--json", pathText(dir.path)});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json got = nlohmann::json::parse(r.out);
  ASSERT_TRUE(got.is_array());
  std::vector<std::string> files;
  for (const auto& entry : got) files.push_back(entry["file"]);
  EXPECT_EQ(files, (std::vector<std::string>{"save1.rxdata", "Save2.rxdata", "Save3.rxdata", "Save10.rxdata"}));
  EXPECT_EQ(got[0]["money"], 300);
  EXPECT_EQ(got[3]["map_name"], bytes(u8"幽暗森林"));
  EXPECT_EQ(got[2]["error"], bytes(u8"无法识别的存档"));
  EXPECT_FALSE(got[2].contains("money"));
  const ProcessResult text = runProgram(cli, {"list", pathText(dir.path)});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(lines(text.out).find(bytes(u8"== Save3.rxdata\n无法识别的存档\n== Save10.rxdata\n魔币：300\n")),
            std::string::npos);
  EXPECT_EQ(runProgram(cli, {"list", pathText(dir.path / "missing")}).exitCode, 1);
}

// backups: a save's backups, newest first, with what each holds. restore
// puts one back: the save as it was is kept first as a further backup,
// whose name is printed; a file that is none of the save's backups is a
// usage error and nothing changes.
TEST_F(CliTest, BackupsAndRestore) {
  const fs::path save = dir.path / "Save1.rxdata";
  const Bytes now = readFile(saveFixture("gold_70000.rxdata"));
  writeFile(save, now);
  const fs::path older = dir.path / "Save1.rxdata.BAK5";
  const fs::path newer = dir.path / "Save1.rxdata.BAK5-2";
  writeFile(older, readFile(saveFixture("gold_300.rxdata")));
  writeFile(newer, readFile(saveFixture("gold_123.rxdata")));
  makeOlder(older, 40);
  makeOlder(newer, 10);
  for (const char* notOne : {"Save1.rxdata.BAK05", "Save1.rxdata.BAKx", "Save1.rxdata.BAK5.saveedit-tmp.1-1",
                             "Save2.rxdata.BAK5", "other.rxdata"}) {
    writeFile(dir.path / notOne, readFile(saveFixture("gold_0.rxdata")));
  }

  const ProcessResult listed = runProgram(cli, {"backups", "--json", pathText(save)});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const nlohmann::json backups = nlohmann::json::parse(listed.out);
  ASSERT_EQ(backups.size(), 2u) << listed.out;
  EXPECT_EQ(backups[0]["path"], textAsUtf8ForTest(pathText(newer)));
  EXPECT_EQ(backups[0]["money"], 123);
  EXPECT_EQ(backups[1]["path"], textAsUtf8ForTest(pathText(older)));
  EXPECT_EQ(backups[1]["money"], 300);
  EXPECT_EQ(backups[1]["modified"], isoTimeUtc(pathInfo(pathText(older)).modified));

  for (const char* notOne : {"Save2.rxdata.BAK5", "other.rxdata", "Save1.rxdata.BAK05"}) {
    const ProcessResult refused = runProgram(cli, {"restore", pathText(save), pathText(dir.path / notOne)});
    EXPECT_EQ(refused.exitCode, 2) << notOne;
    EXPECT_EQ(readFile(save), now);
  }

  const ProcessResult restored = runProgram(cli, {"restore", pathText(save), pathText(older)});
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  const fs::path keptAs = fs::u8path(lines(restored.out).substr(0, lines(restored.out).size() - 1));
  EXPECT_EQ(keptAs.parent_path(), save.parent_path());
  EXPECT_EQ(readFile(keptAs), now);
  EXPECT_EQ(readFile(save), readFile(saveFixture("gold_300.rxdata")));
  EXPECT_EQ(readFile(older), readFile(saveFixture("gold_300.rxdata")));  // backups stay
  EXPECT_EQ(readFile(newer), readFile(saveFixture("gold_123.rxdata")));
  EXPECT_TRUE(tempFilesIn(dir.path).size() == 1u);  // only the stand-in above
  EXPECT_EQ(runProgram(cli, {"restore", pathText(dir.path / "missing.rxdata"), pathText(older)}).exitCode, 2);
}

// The way back when the save cannot be opened: backups lists the backups of
// a damaged save and of one that is gone; restore puts one back (named
// bare, beside the save), printing where the replaced save was kept, and
// nothing for a save that was gone. Every refusal says why, with its exit
// status, and writes nothing.
TEST_F(CliTest, RestoreOntoADamagedOrMissingSave) {
  const fs::path save = dir.path / "Save1.rxdata";
  const Bytes good = readFile(saveFixture("gold_300.rxdata"));
  const Bytes damaged = firstBytes(readFile(saveFixture("gold_70000.rxdata")), 2000);
  writeFile(save, damaged);
  writeFile(dir.path / "Save1.rxdata.BAK5", good);
  writeFile(dir.path / "Save1.rxdata.BAK6", firstBytes(good, 100));  // cut short
  makeOlder(dir.path / "Save1.rxdata.BAK5", 40);
  makeOlder(dir.path / "Save1.rxdata.BAK6", 30);
  EXPECT_EQ(show(save).exitCode, 1);

  const ProcessResult listed = runProgram(cli, {"backups", "--json", pathText(save)});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  const nlohmann::json backups = nlohmann::json::parse(listed.out);
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0]["error"], bytes(u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它"));
  EXPECT_EQ(backups[1]["money"], 300);

  const struct { const char* backup; int exitCode; std::u8string_view message; } refused[] = {
      {"Save1.rxdata.BAK6", 1, u8"这个备份已损坏或不是本游戏的存档，不能用来还原。"},
      {"Save1.rxdata.BAK9", 2, u8"找不到这个备份"},
      {"Save2.rxdata.BAK5", 2, u8"找不到这个备份"},
  };
  for (const auto& r : refused) {
    const ProcessResult result = runProgram(cli, {"restore", pathText(save), r.backup});
    EXPECT_EQ(result.exitCode, r.exitCode) << r.backup;
    EXPECT_EQ(lines(result.err), consoleText(r.message) + "\n") << r.backup;
    EXPECT_EQ(readFile(save), damaged);
    EXPECT_EQ(backupsIn(dir.path).size(), 2u);
  }

  const ProcessResult restored = runProgram(cli, {"restore", pathText(save), "Save1.rxdata.BAK5"});
  ASSERT_EQ(restored.exitCode, 0) << restored.err;
  const fs::path keptAs = fs::u8path(lines(restored.out).substr(0, lines(restored.out).size() - 1));
  EXPECT_EQ(readFile(keptAs), damaged);
  EXPECT_EQ(readFile(save), good);
  EXPECT_EQ(show(save).exitCode, 0);

  // Gone: its backups are still listed beside its name, and one goes back.
  fs::remove(save);
  const ProcessResult ofGone = runProgram(cli, {"backups", pathText(save)});
  EXPECT_EQ(ofGone.exitCode, 0) << ofGone.err;
  EXPECT_NE(ofGone.out.find(bytes(u8"魔币：300")), std::string::npos);
  const ProcessResult back = runProgram(cli, {"restore", pathText(save), pathText(dir.path / "Save1.rxdata.BAK5")});
  EXPECT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(back.out, "");
  EXPECT_EQ(readFile(save), good);
  EXPECT_EQ(backupsIn(dir.path).size(), 3u);
  EXPECT_TRUE(tempFilesIn(dir.path).empty());

  // Neither a save nor a backup of one.
  const ProcessResult nothing = runProgram(cli, {"backups", pathText(dir.path / "Save7.rxdata")});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(lines(nothing.err), consoleText(u8"找不到这个存档，也没有它的备份") + "\n");

  // A save with a second name: a restore would leave that name on the old file.
  fs::create_hard_link(save, dir.path / "Save1 copy.rxdata");
  const ProcessResult linked = runProgram(cli, {"restore", pathText(save), "Save1.rxdata.BAK5"});
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_EQ(lines(linked.err), consoleText(u8"存档有多个硬链接，这次修改会改变存档的长度，只能拆开这些链接。\n存档未修改！") + "\n");
}

// One byte changed, and the game could not load the save (each written and
// tried by Ruby, tests/fixtures/make_saves.rb): a class name no constant has
// (a symbol "@tone", a byte past ASCII, a lower-case first letter) or a dump
// that ends where the game's next load finds no dump. info, fields and set
// (one amount or several fields) refuse it as damaged; as a backup it is
// listed as damaged and restore refuses it; nothing is written.
TEST_F(CliTest, SavesTheGameCannotLoadAreRefused) {
  const fs::path save = dir.path / "Save1.rxdata";
  const fs::path backup = dir.path / "Save1.rxdata.BAK5";
  const std::string damaged = consoleText(u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它，不能修改！") + "\n";
  const Bytes good = readFile(saveFixture("screen_tone_300.rxdata"));
  writeFile(save, good);
  EXPECT_EQ(runProgram(cli, {"info", pathText(save)}).exitCode, 0);  // the save they were made from
  for (const char* name : {"unloadable_tone.rxdata", "unloadable_self_switches.rxdata", "unloadable_rpg.rxdata",
                           "unloadable_ends_early.rxdata"}) {
    SCOPED_TRACE(name);
    const Bytes unloadable = readFile(saveFixture(name));
    ASSERT_EQ(unloadable.size(), good.size());
    writeFile(save, unloadable);
    const std::vector<std::vector<Text>> commands{{"info", pathText(save)},
                                                  {"fields", pathText(save)},
                                                  {"set", pathText(save), "70000"},
                                                  {"set", pathText(save), "gold=5", "actor:1.level=3"}};
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0] + " " + command.back());
      const ProcessResult r = runProgram(cli, command);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(lines(r.err), damaged);
      EXPECT_EQ(readFile(save), unloadable);
      EXPECT_TRUE(backupsIn(dir.path).empty());
    }

    writeFile(save, good);
    writeFile(backup, unloadable);
    const ProcessResult listed = runProgram(cli, {"backups", "--json", pathText(save)});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const nlohmann::json backups = nlohmann::json::parse(listed.out);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(backups[0]["error"], bytes(u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它"));
    EXPECT_FALSE(backups[0].contains("money"));
    const ProcessResult restored = runProgram(cli, {"restore", pathText(save), pathText(backup)});
    EXPECT_EQ(restored.exitCode, 1);
    EXPECT_EQ(lines(restored.err), consoleText(u8"这个备份已损坏或不是本游戏的存档，不能用来还原。") + "\n");
    EXPECT_EQ(readFile(save), good);
    EXPECT_EQ(readFile(backup), unloadable);
    EXPECT_EQ(backupsIn(dir.path).size(), 1u);
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
    fs::remove(backup);
  }
}

// fields lists every field with the game's names and limits, and ids the
// game's data names that the save does not hold yet; set with FIELD=VALUE
// makes a change set in one write, giving what Ruby writes for the same
// changes; a malformed, unknown, doubled or out-of-range change is a usage
// error, a read-only field a refusal, and either writes nothing.
TEST_F(CliTest, FieldsAndChangeSets) {
  const fs::path folder = gameFolder();
  const fs::path save = folder / "Save1.rxdata";
  const Bytes original = readFile(saveFixture("model_small.rxdata"));
  writeFile(save, original);

  const ProcessResult listed = runProgram(cli, {"fields", "--json", pathText(save)});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::map<std::string, nlohmann::json> fields;
  for (const auto& f : nlohmann::json::parse(listed.out)) fields[f["field"]] = f;
  EXPECT_EQ(fields["gold"]["value"], 123456);
  EXPECT_EQ(fields["gold"]["max"], 99999999);
  EXPECT_EQ(fields["actor:1.level"]["name"], bytes(u8"阿尔西斯"));
  EXPECT_EQ(fields["actor:1.hp"]["value"], 20000);
  EXPECT_EQ(fields["variable:31"]["value"], 99999999);
  EXPECT_EQ(fields["variable:32"]["editable"], false);  // a Bignum
  EXPECT_FALSE(fields["variable:32"]["why"].is_null());
  EXPECT_EQ(fields["variable:33"]["value"], nullptr);    // a text
  EXPECT_EQ(fields["item:5"]["name"], bytes(u8"回复药二"));  // named by the game, not held: 0
  EXPECT_EQ(fields["item:5"]["value"], 0);
  EXPECT_EQ(fields["item:5"]["editable"], true);
  EXPECT_EQ(fields["switch:1"]["name"], bytes(u8"开场结束"));
  // Without --json one line a field, UTF-8 like the rest: a text shows as "—".
  const ProcessResult plain = runProgram(cli, {"fields", pathText(save)});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find(bytes(u8"variable:33  —")), std::string::npos);

  const struct { std::vector<Text> changes; int exitCode; } refused[] = {
      {{"items:3=1"}, 2}, {{"item:5=abc"}, 2}, {{"switch:2=1"}, 2}, {{"gold=-1"}, 2}, {{"item:5=10000"}, 2},
      {{"item:6=1"}, 2},  // the game's data holds no item 6 (nil there); item 3, unnamed, it holds
      {{"armor:8=1"}, 2},  // nor any past its last
      {{"gold=1", "gold=2"}, 2}, {{"actor:1.level=5", "actor:1.exp=1"}, 2}, {{"gold=5", "variable:32=1"}, 1},
  };
  for (const auto& r : refused) {
    std::vector<Text> args{"set", pathText(save)};
    args.insert(args.end(), r.changes.begin(), r.changes.end());
    const ProcessResult result = runProgram(cli, args);
    EXPECT_EQ(result.exitCode, r.exitCode) << r.changes[0] << result.err;
    EXPECT_EQ(readFile(save), original);
    EXPECT_TRUE(backupsIn(folder).empty());
  }

  std::vector<Text> args{"set", pathText(save)};
  std::ifstream changes(saveFixture("model_small.ten.changes"));
  for (std::string line; std::getline(changes, line);) args.push_back(line);
  // Without the game's data every id 1 to 999 may be set.
  fs::remove_all(folder / "Data");
  const ProcessResult set = runProgram(cli, args);
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.ten.rxdata")));
  const auto backups = backupsIn(folder);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFile(backups[0]), original);
}

// Names, equipment, skills and the party: listed with the game's names,
// set as Ruby's game scripts change them (the same bytes), with the notes
// a player needs; what no game could take is a usage error, what this
// save cannot take a refusal, and neither writes anything.
TEST_F(CliTest, ActorsAndTheParty) {
  const fs::path folder = gameFolder();
  const fs::path save = folder / "Save1.rxdata";
  const Bytes original = readFile(saveFixture("model_small.rxdata"));
  writeFile(save, original);

  const ProcessResult listed = runProgram(cli, {"fields", "--json", pathText(save)});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::map<std::string, nlohmann::json> fields;
  for (const auto& f : nlohmann::json::parse(listed.out)) fields[f["field"]] = f;
  EXPECT_EQ(fields["actor:1.name"]["value"], bytes(u8"阿尔西斯"));
  EXPECT_EQ(fields["party"]["value"], nlohmann::json::array({1, 3}));
  EXPECT_EQ(fields["party"]["editable"], true);
  EXPECT_EQ(fields["actor:1.skill:1"]["value"], true);
  EXPECT_EQ(fields["actor:1.skill:1"]["name"], bytes(u8"阿尔西斯 · 治疗"));
  EXPECT_EQ(fields["actor:1.skill:4"]["value"], false);  // named by the game, not learned
  EXPECT_EQ(fields["actor:1.skill:4"]["editable"], true);
  EXPECT_EQ(fields["actor:1.armor3_id"]["value"], 1);

  const std::string longName(33, 'a');
  const struct { std::vector<std::string> changes; int exitCode; } refused[] = {
      {{"actor:1.name="}, 2},
      {{"actor:1.name=A\aB"}, 2},  // a control character
      {{"actor:1.name=" + longName}, 2},
      {{"party=1,1"}, 2},
      {{"party=1,9"}, 2},  // no actor 9 in the save
      {{"party="}, 2},
      {{"actor:1.skill:0=true"}, 2},
      {{"actor:1.skill:99=true"}, 2},  // the game's data names no skill 99
      {{"actor:1.weapon_id=99"}, 2},   // nor weapon 99
  };
  for (const auto& r : refused) {
    std::vector<Text> args{"set", pathText(save)};
    args.insert(args.end(), r.changes.begin(), r.changes.end());
    const ProcessResult result = runProgram(cli, args);
    EXPECT_EQ(result.exitCode, r.exitCode) << r.changes[0] << result.err;
    EXPECT_EQ(readFile(save), original) << r.changes[0];
    EXPECT_TRUE(backupsIn(folder).empty());
  }

  // Each set on a fresh copy gives Ruby's bytes; equipment says the
  // inventory stays, and that class 1 may not wear weapon 5.
  const struct { const char* set; std::vector<std::u8string_view> told; } taken[] = {
      {"names", {}},
      {"equipment", {u8"只改了装备，背包里的数量没有变", u8"actor:1.weapon_id：按游戏的数据，这个角色的职业不能装备编号 5"}},
      {"skills", {}},
      {"party_join", {}},
      {"party_all", {}},
  };
  for (const auto& t : taken) {
    SCOPED_TRACE(t.set);
    writeFile(save, original);
    std::vector<Text> args{"set", pathText(save)};
    std::ifstream changes(saveFixture(std::string("model_small.") + t.set + ".changes"));
    for (std::string line; std::getline(changes, line);) args.push_back(typed(std::u8string(line.begin(), line.end())));  // UTF-8 lines
    const ProcessResult set = runProgram(cli, args);
    ASSERT_EQ(set.exitCode, 0) << set.err;
    EXPECT_TRUE(readFile(save) == readFile(saveFixture(std::string("model_small.") + t.set + ".rxdata")));
    for (std::u8string_view told : t.told) EXPECT_NE(set.err.find(consoleText(told)), std::string::npos) << set.err;
  }

  // A save shaped as the game's own (a battler name that is a link to the
  // character name): the party turned round as Ruby does it; and the save
  // is known by the picture of the member who wears the game's graphic,
  // who may not leave.
  const fs::path real = folder / "Save2.rxdata";
  const Bytes realBytes = readFile(saveFixture("gold_300.rxdata"));
  writeFile(real, realBytes);
  const ProcessResult alone = runProgram(cli, {"set", pathText(real), "party=2"});
  EXPECT_EQ(alone.exitCode, 1) << alone.err;
  EXPECT_NE(alone.err.find(consoleText(u8"019-Thief04")), std::string::npos) << alone.err;
  EXPECT_EQ(readFile(real), realBytes);
  const ProcessResult turned = runProgram(cli, {"set", pathText(real), "party=2,1"});
  ASSERT_EQ(turned.exitCode, 0) << turned.err;
  EXPECT_TRUE(readFile(real) == readFile(saveFixture("gold_300.party_21.rxdata")));
  writeFile(real, realBytes);
  const ProcessResult everything = runProgram(cli, {"set", pathText(real), "party=2,1", typed(u8"actor:2.name=巴兹二世"),
                                                    "actor:1.weapon_id=2", "actor:1.skill:4=true", "actor:2.skill:7=false"});
  ASSERT_EQ(everything.exitCode, 0) << everything.err;
  EXPECT_TRUE(readFile(real) == readFile(saveFixture("gold_300.everything.rxdata")));
}

// Saves the default scripts never write (make_model_saves.rb): every field
// Ruby reads is listed, links and ids no change can name read-only; a set
// is taken or refused as Ruby's Game_Actor#level= and #exp= take it, and
// exits 2 when any change of it is a usage error, else 1; nesting 10,000
// deep is read; a class name no constant can have is damage; a name's
// control characters reach the terminal as escapes.
TEST_F(CliTest, OddSaves) {
  auto copy = [&](const char* fixture, const char* folder) {
    fs::create_directory(dir.path / folder);
    const fs::path save = dir.path / folder / "Save1.rxdata";
    writeFile(save, readFile(saveFixture(fixture)));
    return save;
  };
  const fs::path odd = copy("model_odd.rxdata", "odd");
  const ProcessResult listed = runProgram(cli, {"fields", "--json", pathText(odd)});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  std::map<std::string, nlohmann::json> fields;
  for (const auto& f : nlohmann::json::parse(listed.out)) fields[f["field"]] = f;
  for (const char* readOnly : {"weapon:1", "item:0", "item:-3", "item:1000000000", "item:1073741823", "actor:0.hp",
                               "actor:4.level", "actor:1.exp", "switch:0", "variable:5001"}) {
    ASSERT_EQ(fields.count(readOnly), 1u) << readOnly;
    EXPECT_EQ(fields[readOnly]["editable"], false) << readOnly;
    EXPECT_TRUE(fields[readOnly]["why"].is_string()) << readOnly;
  }
  for (const char* editable : {"item:1", "actor:1.level", "actor:2.level", "variable:5000"}) {
    EXPECT_EQ(fields[editable]["editable"], true) << editable;
  }
  const ProcessResult plain = runProgram(cli, {"fields", pathText(odd)});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_NE(plain.out.find("actor:3.level  Lin\\u001B[31m\\u0007  1"), std::string::npos);
  EXPECT_EQ(plain.out.find_first_of("\x1B\x07"), std::string::npos);

  const Bytes before = readFile(odd);
  const struct { std::vector<Text> changes; int exitCode; } refused[] = {
      {{"actor:1.exp=500"}, 1},  // its level lies past its list: exp= raises
      {{"weapon:1=3"}, 1},       // the items' Hash
      {{"weapon:1=3", "gold=-1"}, 2},
      {{"gold=-1", "weapon:1=3"}, 2},
      {{"actor:3.level=5", "actor:3.exp=780"}, 2},  // level 6's experience
  };
  for (const auto& r : refused) {
    std::vector<Text> args{"set", pathText(odd)};
    args.insert(args.end(), r.changes.begin(), r.changes.end());
    const ProcessResult result = runProgram(cli, args);
    EXPECT_EQ(result.exitCode, r.exitCode) << r.changes[0] << result.err;
    EXPECT_EQ(readFile(odd), before);
  }
  const struct { const char* folder; std::vector<Text> changes; const char* written; } taken[] = {
      {"shared", {"actor:2.level=5"}, "model_odd.shared_level.rxdata"},  // its list is another actor's
      {"both", {"actor:3.level=5", "actor:3.exp=549"}, "model_odd.level_and_exp.rxdata"},
  };
  for (const auto& t : taken) {
    const fs::path save = copy("model_odd.rxdata", t.folder);
    std::vector<Text> args{"set", pathText(save)};
    args.insert(args.end(), t.changes.begin(), t.changes.end());
    const ProcessResult result = runProgram(cli, args);
    EXPECT_EQ(result.exitCode, 0) << t.folder << result.err;
    EXPECT_TRUE(readFile(save) == readFile(saveFixture(t.written))) << t.folder;
  }

  const ProcessResult deep = runProgram(cli, {"fields", pathText(copy("model_deep.rxdata", "deep"))});
  EXPECT_EQ(deep.exitCode, 0) << deep.err;
  EXPECT_NE(deep.out.find(bytes(u8"variable:2  —")), std::string::npos);
  const ProcessResult badClass = runProgram(cli, {"fields", pathText(copy("model_badclass.rxdata", "bad"))});
  EXPECT_EQ(badClass.exitCode, 1);
  EXPECT_EQ(lines(badClass.err), consoleText(u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它，不能修改！") + "\n");
}

// Two runs on one save at once (two windows, or the window and a script),
// started together again and again, half of the rounds with the day's
// backup still to make, and on Linux half on a slow disk: the save always
// holds, byte for byte, what Ruby writes for the old amount or for the
// amount of a run that said done (the later one when both did); a run that
// did not was told that the save changed; a backup made is the original,
// one there is left alone, and no temporary file stays.
TEST_F(CliTest, TwoRunsAtOnceLoseNoEdit) {
  const Bytes original = readFile(saveFixture("big_gold_300.rxdata"));
  ASSERT_GT(original.size(), 24u << 20);
  const Text amounts[] = {"70000", "40000"};  // a new size, the same size
  const Bytes expected[] = {readFile(saveFixture("big_gold_70000.rxdata")), readFile(saveFixture("big_gold_40000.rxdata"))};
  const std::string changed = consoleText(u8"存档已被其他程序修改，请重新打开存档！") + "\n";
  const fs::path save = dir.path / "Save1.rxdata";
  const fs::path todaysBackup =
      dir.path / ("Save1.rxdata.BAK" + std::to_string(localDateOf(static_cast<std::int64_t>(std::time(nullptr))).day));
#ifdef _WIN32
  const int rounds = 8;
  const std::vector<std::string> slowDisk;
#else
  const int rounds = 16;
  const std::vector<std::string> slowDisk{"LD_PRELOAD=" + (programDir() / "libslow_write.so").string(),
                                          "ASAN_OPTIONS=verify_asan_link_order=0"};
#endif
  int oneDone = 0, bothDone = 0;
  for (int round = 0; round < rounds; ++round) {
    const bool backupDue = round % 2 == 0;
    const bool slow = round % 4 >= 2 && !slowDisk.empty();
    SCOPED_TRACE("round " + std::to_string(round) + (backupDue ? ", backup due" : "") + (slow ? ", slow disk" : ""));
    for (const auto& b : backupsIn(dir.path)) fs::remove(b);
    if (!backupDue) writeFile(todaysBackup, Bytes{'o', 'l', 'd'});
    writeFile(save, original);

    std::vector<RunningProgram> runs;
    for (const Text& amount : amounts) {
      runs.push_back(startProgram(cli, {"set", pathText(save), amount}, slow ? slowDisk : std::vector<std::string>{}));
    }
    std::vector<std::size_t> endOrder;
    const std::vector<ProcessResult> results = finishPrograms(runs, endOrder);
    ASSERT_EQ(endOrder.size(), 2u);
    std::vector<std::size_t> done;
    for (std::size_t i : endOrder) {
      const ProcessResult& r = results[i];
      EXPECT_TRUE(r.exitCode == 0 || (r.exitCode == 1 && lines(r.err).ends_with(changed))) << r.exitCode << r.err;
      if (r.exitCode == 0) done.push_back(i);
    }
    oneDone += done.size() == 1;
    bothDone += done.size() == 2;
    const Bytes now = readFile(save);
    EXPECT_TRUE(now == (done.empty() ? original : expected[done.back()]));
    const auto backups = backupsIn(dir.path);
    if (backupDue) {
      EXPECT_EQ(backups.size(), done.empty() ? backups.size() : 1u);
      for (const auto& b : backups) EXPECT_TRUE(readFile(b) == original) << b;
    } else {
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_EQ(readFile(backups[0]), (Bytes{'o', 'l', 'd'}));
    }
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
  }
  std::cout << rounds << " rounds: " << oneDone << " with one run done, " << bothDone << " with both\n";
}

// Two restores at once onto a damaged save and onto one that is gone: the
// save ends whole, as the backup of a run that said done; when both did,
// what the first put back was kept by the second; a run that did not was
// told the save changed; every copy kept is of a save that was there; no
// temporary file stays.
TEST_F(CliTest, TwoRestoresAtOnce) {
  const fs::path save = dir.path / "Save1.rxdata";
  const Bytes damaged = firstBytes(readFile(saveFixture("gold_70000.rxdata")), 1000);
  const Bytes backups[] = {readFile(saveFixture("gold_300.rxdata")), readFile(saveFixture("gold_123.rxdata"))};
  const char* names[] = {"Save1.rxdata.BAK5", "Save1.rxdata.BAK6"};
  const std::string changed = consoleText(u8"存档已被其他程序修改，请重新打开存档！") + "\n";
  int bothDone = 0;
  for (int round = 0; round < 8; ++round) {
    const bool gone = round % 2 == 0;
    SCOPED_TRACE("round " + std::to_string(round) + (gone ? ", save gone" : ", save damaged"));
    for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove(entry.path());
    for (int i = 0; i < 2; ++i) writeFile(dir.path / names[i], backups[i]);
    if (!gone) writeFile(save, damaged);
    std::vector<RunningProgram> runs;
    for (const char* name : names) runs.push_back(startProgram(cli, {"restore", pathText(save), name}));
    std::vector<std::size_t> endOrder;
    const std::vector<ProcessResult> results = finishPrograms(runs, endOrder);
    std::vector<std::size_t> done;
    for (std::size_t i : endOrder) {
      EXPECT_TRUE(results[i].exitCode == 0 || (results[i].exitCode == 1 && lines(results[i].err) == changed))
          << results[i].exitCode << results[i].err;
      if (results[i].exitCode == 0) done.push_back(i);
    }
    ASSERT_FALSE(done.empty());
    bothDone += done.size() == 2;
    const Bytes now = readFile(save);
    ASSERT_TRUE(now == backups[done[0]] || (done.size() == 2 && now == backups[done[1]]));
    // Which run wrote last is told by the save, not by which process ended last.
    const Bytes& first = now == backups[0] ? backups[1] : backups[0];
    bool firstKept = false;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      const Bytes held = readFile(entry.path());
      EXPECT_TRUE(held == damaged || held == backups[0] || held == backups[1]) << entry.path();
      const std::string name = entry.path().filename().string();
      firstKept = firstKept || (name != names[0] && name != names[1] && entry.path() != save && held == first);
    }
    EXPECT_EQ(firstKept, done.size() == 2);
    EXPECT_EQ(backupsIn(dir.path).size(), 2u + done.size() - (gone ? 1u : 0u));
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
  }
  std::cout << "8 rounds: " << bothDone << " with both runs done\n";
}

#ifndef _WIN32
// Started with standard input and error closed (a careless script): the
// save is not given one of their numbers, so no message lands in it, not
// the backup notice of a change nor the message of a refusal (a second
// hard link refuses a change of size).
TEST_F(CliTest, ClosedStandardStreamsNeverReachTheSave) {
  const fs::path save = dir.path / "Save1.rxdata";
  writeFile(save, saveWithField({0x02, 0x2C, 0x01}));
  auto setQuietly = [&](const char* amount) {
    return runProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" <&- 2>&-", pathText(cli), "set", pathText(save), amount});
  };
  EXPECT_EQ(setQuietly("301").exitCode, 0);
  EXPECT_EQ(readFile(save), saveWithField({0x02, 0x2D, 0x01}));
  fs::create_hard_link(save, dir.path / "linked.rxdata");
  EXPECT_EQ(setQuietly("70000").exitCode, 1);
  EXPECT_EQ(readFile(save), saveWithField({0x02, 0x2D, 0x01}));
  const auto backups = backupsIn(dir.path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFile(backups[0]), saveWithField({0x02, 0x2C, 0x01}));
}

// A path whose bytes are not UTF-8 (a folder named in GBK) is refused as a
// usage error: read as another encoding it would name another file, here
// the same name written in UTF-8. The message names the argument for what
// it is: a path, a change, a backup.
TEST_F(CliTest, ArgumentThatIsNotUtf8IsRefused) {
  const fs::path gbkNamed = dir.path / std::string("\xB4\xE6\xB5\xB5.rxdata");  // 存档 in GBK
  const fs::path utf8Named = dir.path / fs::path(u8"存档.rxdata");
  writeFile(gbkNamed, saveWithField({0x69}));
  writeFile(utf8Named, saveWithField({0x69}));
  writeFile(dir.path / "Save1.rxdata", saveWithField({0x69}));
  const std::string gbk = "$(printf '\\264\\346\\265\\265')";
  const struct { const char* what; std::string arguments; const char* told; } cases[] = {
      {"show's path", "show \"$1/" + gbk + ".rxdata\"", "argument 2, the save's path,"},
      {"set's path", "set \"$1/" + gbk + ".rxdata\" 777", "argument 2, the save's path,"},
      {"set's change", "set \"$1/Save1.rxdata\" \"" + gbk + "=1\"", "argument 3, a change"},
      {"restore's backup", "restore \"$1/Save1.rxdata\" \"" + gbk + "\"", "argument 3, the backup,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult r =
        runProgram("/bin/sh", {"-c", "exec \"$0\" " + c.arguments, pathText(cli), pathText(dir.path)});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("not UTF-8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(gbkNamed), saveWithField({0x69}));
  EXPECT_EQ(readFile(utf8Named), saveWithField({0x69}));
  EXPECT_EQ(readFile(dir.path / "Save1.rxdata"), saveWithField({0x69}));
}

// A FIFO (or a device) of the save's name is no save: refused at once, not
// waited on.
TEST_F(CliTest, FifoIsRefusedWithoutWaiting) {
  const fs::path fifo = dir.path / "Save1.rxdata";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const Text command : {"show", "set"}) {
    const ProcessResult r = command == "show" ? show(fifo) : runProgram(cli, {"set", pathText(fifo), "5"});
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_EQ(lines(r.err), consoleText(u8"无法识别的存档") + "\n");
  }
}
#endif

#ifndef _WIN32
// A file-size limit (ulimit -f) that the backup fits under and the new save
// does not: the write fails like any other, with its message and exit 1;
// SIGXFSZ does not end the run; the save is as it was, the backup whole, and
// no temporary file stays.
TEST_F(CliTest, FileSizeLimitIsAFailedWrite) {
  const fs::path save = dir.path / "Save1.rxdata";
  Bytes original = saveWithField({0x69});
  original.resize(64 << 10, 0x30);  // the limit holds for the captured messages too: room for them
  writeFile(save, original);
  const ProcessResult r = runProgram("/usr/bin/prlimit", {"--fsize=" + std::to_string(original.size()), pathText(cli),
                                                         "set", pathText(save), "70000"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(readFile(save), original);
  const auto backups = backupsIn(dir.path);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(readFile(backups[0]), original);
  // The save is said to be unchanged, and the backup made before the
  // failure is named as its copy, with no notice of a change.
  EXPECT_TRUE(lines(r.err).ends_with(consoleText(u8"尝试写入失败，程序退出执行！") + "\n" + consoleText(u8"存档未修改。") +
                                     "\n" + consoleText(u8"修改前的存档已备份为") + "\n" + backups[0].string() + "\n"))
      << r.err;
  EXPECT_EQ(r.err.find(consoleText(u8"如果修改后存档无法读取请自行手动还原！")), std::string::npos) << r.err;
  EXPECT_TRUE(tempFilesIn(dir.path).empty());
}
#endif

}  // namespace
