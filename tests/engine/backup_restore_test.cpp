// Restoring a backup: killed at any step, the save is the old one or the
// restored one, and the copy kept of the old one is whole or absent.
#include <gtest/gtest.h>

#include "backup_restore.h"
#include "base/clock.h"
#include "faulty_methods.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#endif

namespace {

#ifndef _WIN32
TEST(BackupRestore, KilledAtAnyStepLeavesTheOldOrTheRestoredSave) {
  TempDir dir;
  const fs::path save = dir.path / "Save1.rxdata";
  const fs::path backup = dir.path / "Save1.rxdata.BAK5";
  const Bytes old = readFile(saveFixture("gold_70000.rxdata"));
  const Bytes restored = readFile(saveFixture("gold_300.rxdata"));
  // The copy of the old save goes to the first free name of today's series.
  const fs::path kept = fs::path(save).concat(".BAK" + std::to_string(dayOfMonth()) +
                                              (dayOfMonth() == 5 ? "-2" : ""));
  int kills = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove(entry.path());
    writeFile(save, old);
    writeFile(backup, restored);
    makeOlder(backup, 40);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FaultInjection fault(FAULT_ANY | FAULT_REMOVE, n, FaultAction::Kill);
      Text keptAs;
      _exit(restoreBackup(pathText(save), pathText(backup), keptAs) == RestoreResult::Restored ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Bytes now = readFile(save);
    EXPECT_EQ(readFile(backup), restored);  // never touched
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_TRUE(now == restored);
      EXPECT_TRUE(readFile(kept) == old);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ++kills;
    EXPECT_TRUE(now == old || now == restored);
    if (fs::exists(kept)) {
      EXPECT_TRUE(readFile(kept) == old);
    }
  }
  EXPECT_GE(kills, 6);
}
#endif

// A file that is not one of the save's backups, whatever its name, is
// refused and nothing changes.
TEST(BackupRestore, OnlyTheSavesOwnBackups) {
  TempDir dir;
  const fs::path save = dir.path / "Save1.rxdata";
  const Bytes old = readFile(saveFixture("gold_70000.rxdata"));
  writeFile(save, old);
  fs::create_directory(dir.path / "elsewhere");
  for (const fs::path& other : {dir.path / "Save2.rxdata.BAK5", dir.path / "elsewhere" / "Save1.rxdata.BAK5",
                                dir.path / "Save1.rxdata.BAK5x", dir.path / "Save1.rxdata.BAK32"}) {
    SCOPED_TRACE(other.string());
    writeFile(other, readFile(saveFixture("gold_300.rxdata")));
    Text keptAs;
    EXPECT_EQ(restoreBackup(pathText(save), pathText(other), keptAs), RestoreResult::NotABackup);
    EXPECT_TRUE(keptAs.empty());
    EXPECT_EQ(readFile(save), old);
  }
  EXPECT_TRUE(listBackups(pathText(save)).entries.empty());
}

}  // namespace
