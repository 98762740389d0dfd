#pragma once
// The names of a save's backups, in one place. Beside the file itself:
// `<file>.BAK<day>`, the day of the month with no leading zero, and when
// that name is held by a backup of another day, `<file>.BAK<day>-2`, -3, ...
#include <cstdint>
#include <optional>
#include <vector>

#include "text/text.h"

// Backups of one day number: .BAK<day>, then .BAK<day>-2 up to this.
constexpr std::int32_t MAX_BACKUPS_OF_A_DAY = 99;

// The n-th name of the series of day `day` beside `file` (n = 1: .BAK<day>).
Text backupName(const Text& file, std::int32_t day, std::int32_t n);

// "13" or "13-2": what follows ".BAK" in a backup's name.
bool isBackupSuffix(const Text& rest);

// The save that the backup at `backupPath` belongs to: the path less its
// ".BAK<day>[-n]"; none when the name is no backup's.
std::optional<Text> saveOfBackup(const Text& backupPath);

// A backup's number in its day's series: 1 for .BAK<day>, n for
// .BAK<day>-n; 0 for a name that is no backup's.
std::int32_t backupNumber(const Text& backupPath);

// Every regular file beside `file` named as one of its backups (a link or a
// folder of such a name is none), in no order.
std::vector<Text> backupPathsOf(const Text& file);

// The first name of today's series beside `file` that nothing holds; empty
// when a name is held by something that is no file, or the series is full.
Text firstFreeBackupName(const Text& file);
