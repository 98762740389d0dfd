#pragma once
// Temporary folders and whole-file reads and writes for tests.
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "text/text.h"

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end.
struct TempDir {
  fs::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A path as the engine takes it (GB18030, GBK where GBK has the characters).
Text pathText(const fs::path& path);

void writeFile(const fs::path& path, const Bytes& bytes);
Bytes readFile(const fs::path& path);

// The folder that holds the running test program.
fs::path programDir();

// A save that Ruby's Marshal wrote (tests/fixtures/make_saves.rb, run by the
// build): "gold_300.rxdata", "big_gold_70000.rxdata", ...
fs::path saveFixture(const std::string& name);

// The temporary files of saves left in a folder.
std::vector<fs::path> tempFilesIn(const fs::path& folder);

// Bytes written as lowercase hex ("0408"), as Ruby's fixture scripts
// write them, and back.
Bytes fromHex(const std::string& hex);
std::string hexOf(ByteSpan bytes);

// Sets a file's last-write time `days` days back, as a file written then.
void makeOlder(const fs::path& path, int days);
