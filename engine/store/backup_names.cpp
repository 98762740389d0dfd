#include "store/backup_names.h"

#include "base/clock.h"
#include "files/save_file.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace {
const Text BAK = ".BAK";
}

Text backupName(const Text& file, std::int32_t day, std::int32_t n) {
  Text name = file;
  name += BAK;
  name += intToText(day);
  // Day 13: n 1 gives "save.BAK13", n 3 gives "save.BAK13-3".
  if (n != 1) {
    name += '-';
    name += intToText(n);
  }
  return name;
}

bool isBackupSuffix(const Text& rest) {
  const std::size_t dash = rest.find('-');
  const Text day = rest.substr(0, dash);
  // With no dash, "2" stands in only so that the n >= 2 check passes; an explicit "13-1" is
  // refused, since the first name never has a dash.
  const Text number = dash == Text::npos ? Text("2") : rest.substr(dash + 1);
  // As the names are written: no leading zero.
  auto numberOf = [](const Text& t) { return t.starts_with('0') ? std::nullopt : parseWholeNumber(t, {}); };
  const std::optional<std::int64_t> d = numberOf(day), n = numberOf(number);
  // "13-100" fails because 100 exceeds MAX_BACKUPS_OF_A_DAY, and "32" fails as a day.
  return d && n && *d >= 1 && *d <= 31 && *n >= 2 && *n <= MAX_BACKUPS_OF_A_DAY;
}

std::optional<Text> saveOfBackup(const Text& backupPath) {
  // '.' is never the second byte of a GBK character, so a match begins a
  // character.
  const std::size_t at = backupPath.rfind(BAK);
  // rfind takes the last ".BAK", so "a.BAK1.BAK13" belongs to "a.BAK1"; at == 0 refuses a name
  // that is only the suffix.
  if (at == Text::npos || at == 0 || !isBackupSuffix(backupPath.substr(at + BAK.size()))) return std::nullopt;
  const Text save = backupPath.substr(0, at);
  if (save.back() == '/' || save.back() == '\\') return std::nullopt;
  return save;
}

std::int32_t backupNumber(const Text& backupPath) {
  if (!saveOfBackup(backupPath)) return 0;
  const std::size_t at = backupPath.rfind(BAK);
  // Searching from `at` skips dashes earlier in the path, such as in folder names.
  const std::size_t dash = backupPath.find('-', at);
  return dash == Text::npos ? 1 : static_cast<std::int32_t>(parseWholeNumber(backupPath.substr(dash + 1), {}).value_or(0));
}

std::vector<Text> backupPathsOf(const Text& file) {
  std::vector<Text> rests;
  std::vector<Text> paths;
  if (file.empty() || !namesBeside(file + BAK, rests)) return paths;
  for (const Text& rest : rests) {
    // Listed names whose rest is no day and number, such as ".BAK13-0", are skipped.
    if (!isBackupSuffix(rest)) continue;
    const Text path = file + BAK + rest;
    if (pathInfo(path).kind == PathKind::File) paths.push_back(path);
  }
  return paths;
}

Text firstFreeBackupName(const Text& file) {
  const std::int32_t today = dayOfMonth();
  for (std::int32_t n = 1; n <= MAX_BACKUPS_OF_A_DAY; ++n) {
    const Text name = backupName(file, today, n);
    const PathKind kind = pathInfo(name).kind;
    if (kind == PathKind::None) return name;
    // A name held by something that is not a file ends the search rather than being stepped over;
    // a file moves on to the next n.
    if (kind == PathKind::Other) return {};
  }
  // All 99 names of today are held.
  return {};
}
