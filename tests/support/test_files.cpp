/*
 * Creates unique temporary folders, reads and writes whole files, turns paths into engine text,
 * and converts bytes to and from hex for the tests.
 */
#include "test_files.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "text/wide_text.h"
#else
#include <unistd.h>

#include "text/utf8_text.h"
#endif

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device random;
  const auto base = fs::temp_directory_path();
  for (;;) {
    // A random number plus a process-wide counter makes the name. create_directory returns false
    // when the folder already exists, and the loop then tries a new name.
    path = base / ("saveedit-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
    if (fs::create_directory(path)) break;
  }
}

TempDir::~TempDir() {
  // The error_code form keeps removal failures, such as a file still open, from throwing out of
  // the destructor.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

Text pathText(const fs::path& path) {
#ifdef _WIN32
  return wideToText(path.wstring());
#else
  // When utf8ToText gives no value, the path's raw narrow bytes are used instead.
  return utf8ToText(path.string()).value_or(path.string());
#endif
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // A file that can't be opened reads as empty.
  if (!in) return {};
  Bytes data(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  // Shrinks to what was actually read, in case the file got shorter between tellg and read.
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

fs::path programDir() {
#ifdef _WIN32
  wchar_t buffer[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
  return fs::path(std::wstring(buffer, n)).parent_path();
#else
  return fs::read_symlink("/proc/self/exe").parent_path();
#endif
}

fs::path saveFixture(const std::string& name) { return fs::path(SAVEEDIT_FIXTURES) / name; }

std::vector<fs::path> tempFilesIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".saveedit-tmp") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

void makeOlder(const fs::path& path, int days) {
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24) * days);
}

Bytes fromHex(const std::string& hex) {
  Bytes out;
  // Takes two digits at a time and drops a trailing odd digit: "0408" gives 04 08, and "040" gives
  // just 04.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string hexOf(ByteSpan bytes) {
  static const char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}
