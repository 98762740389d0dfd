// saveedit-cli end to end: the built program run on small saves, its output
// and exit status checked. Natively the POSIX build, under Wine the .exe.
#include <gtest/gtest.h>

#include "run_process.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

const Bytes GOLD{'g', 'o', 'l', 'd', 'i'};
const Bytes THIEF{'0', '1', '9', '-', 'T', 'h', 'i', 'e', 'f', '0', '4', 'i'};

Bytes saveWithField(const Bytes& field, bool withGame = true, bool withGold = true) {
  Bytes out{0x04, 0x08, 'o', ':', 0x0B};
  if (withGame) out.insert(out.end(), THIEF.begin(), THIEF.end());
  out.insert(out.end(), {0x3A, 0x06});
  if (withGold) out.insert(out.end(), GOLD.begin(), GOLD.end());
  out.insert(out.end(), field.begin(), field.end());
  out.insert(out.end(), {0x3A, 0x0A, 's', 't', 'e', 'p', 's', 'i', 0x06});
  return out;
}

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

std::string lines(std::string text) {
  std::string out;
  for (char c : text) if (c != '\r') out += c;
  return out;
}

struct CliTest : ::testing::Test {
  TempDir dir;
  const fs::path cli = builtProgram("saveedit-cli");

  ProcessResult show(const fs::path& save) { return runProgram(cli, {"show", pathText(save)}); }
};

TEST_F(CliTest, ShowsEachFieldForm) {
  const struct { const char* what; Bytes content; const char* amount; } cases[] = {
      {"short form", saveWithField({0x69}), "100"},
      {"header 0", saveWithField({0x00}), "0"},
      {"one byte", saveWithField({0x01, 0xC8}), "200"},
      {"two bytes", saveWithField({0x02, 0x2C, 0x01}), "300"},
      {"three bytes", saveWithField({0x03, 0x70, 0x11, 0x01}), "70000"},
      {"four bytes", saveWithField({0x04, 0xFF, 0xE0, 0xF5, 0x05}), "99999999"},
      {"short form 122", saveWithField({0x7A}), "117"},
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
      {"header 123", saveWithField({0x7B}), u8"无法识别的存档！"},
      {"header 255", saveWithField({0xFF}), u8"无法识别的存档！"},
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

TEST_F(CliTest, UsageErrorsExit2) {
  const std::vector<std::vector<Text>> bad = {{}, {"show"}, {"show", ""}, {"list", "x"}, {"show", "a", "b"}};
  for (const auto& args : bad) {
    const ProcessResult r = runProgram(cli, args);
    EXPECT_EQ(r.exitCode, 2) << args.size();
    EXPECT_NE(r.err.find("usage: saveedit-cli"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
