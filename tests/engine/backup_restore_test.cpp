// Restoring a backup: only a backup the game can load goes back, onto a
// save as it is, a damaged one or one that is gone; killed or failing at any
// step, the save is the old one or the restored one, the backup unchanged,
// and a restore that was not done leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "store/backup_names.h"
#include "store/backup_restore.h"
#include "base/clock.h"
#include "faulty_methods.h"
#include "lock_holder.h"
#include "files/file_methods.h"
#include "marshal/marshal_reader.h"
#include "session/money_field.h"
#include "recording_view.h"
#include "save_fixtures.h"
#include "session/save_open.h"
#include "store/save_write.h"
#include "stand_in_virtual_store.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "unprivileged.h"
#endif

namespace {

// What the folder holds, name by name, for "nothing else was made".
std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The save as it may be found: as it is, damaged (cut short), empty, gone.
enum class SaveState { Whole, Damaged, Empty, Gone };
const char* nameOf(SaveState s) {
  return s == SaveState::Whole ? "whole" : s == SaveState::Damaged ? "damaged" : s == SaveState::Empty ? "empty" : "gone";
}

struct RestoreTest : ::testing::Test {
  TempDir dir;
  const fs::path save = dir.path / "Save1.rxdata";
  const fs::path backup = dir.path / "Save1.rxdata.BAK5";  // made 40 days ago
  const Bytes good = readFile(saveFixture("gold_300.rxdata"));
  const Bytes whole = readFile(saveFixture("gold_70000.rxdata"));

  // The k-th free name of today's series (the backup above holds .BAK5).
  fs::path todays(int k) const {
    const int n = k + (dayOfMonth() == 5 ? 1 : 0);
    return fs::path(save).concat(".BAK" + std::to_string(dayOfMonth()) + (n == 1 ? "" : "-" + std::to_string(n)));
  }
  // Where the replaced save is kept: the first free name of today's series.
  fs::path kept() const { return todays(1); }
  Bytes saveBytes(SaveState s) const {
    return s == SaveState::Whole ? whole : s == SaveState::Damaged ? firstBytes(whole, whole.size() / 2) : Bytes{};
  }
  // The folder afresh: the save in state `s`, the backup holding `backupBytes`.
  void lay(SaveState s, const Bytes& backupBytes) {
    for (const auto& entry : fs::directory_iterator(dir.path)) fs::remove_all(entry.path());
    if (s != SaveState::Gone) writeFile(save, saveBytes(s));
    writeFile(backup, backupBytes);
    makeOlder(backup, 40);
  }
  RestoreResult restore(const Text& which, Text& keptAs) { return restoreBackup(pathText(save), which, keptAs); }
  RestoreResult restore(Text& keptAs) { return restore(pathText(backup), keptAs); }
  // The save as the state left it, or gone.
  void expectSaveIs(SaveState s) {
    if (s == SaveState::Gone) {
      EXPECT_FALSE(fs::exists(save));
    } else {
      EXPECT_TRUE(readFile(save) == saveBytes(s));
    }
  }
};

Bytes firstBytesOf(const Bytes& bytes, std::size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)); }

// Where each dump of a save ends.
std::vector<std::size_t> dumpEnds(const Bytes& save) {
  std::vector<std::size_t> ends;
  MarshalVisitor visitor;
  visitor.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.depth == 0) ends.push_back(static_cast<std::size_t>(v.end));
  };
  walkMarshal(save, visitor);
  return ends;
}

// A backup that the game could not load is never put back: cut short (also
// where a dump ends: the game loads all twelve), damaged, something else
// where a dump must begin, empty, or no save of the game. Nothing is
// written, nothing kept.
TEST_F(RestoreTest, OnlyABackupTheGameCanLoad) {
  const std::vector<std::size_t> ends = dumpEnds(good);
  ASSERT_EQ(ends.size(), 12u);
  Bytes damaged = good;
  damaged.insert(damaged.end(), {0x04, 0x08, '['});  // a dump that begins and ends at once
  Bytes noDumpAfterNine = good;
  noDumpAfterNine[ends[8]] = 'X';
  Bytes zeroedTail = good;
  std::fill(zeroedTail.begin() + static_cast<std::ptrdiff_t>(ends[10]), zeroedTail.end(), 0);
  const struct { const char* what; Bytes bytes; } unusable[] = {
      {"cut short", firstBytesOf(good, good.size() - 3)},
      {"cut where the ninth dump ends", firstBytesOf(good, ends[8])},
      {"cut a byte after the eleventh dump", firstBytesOf(good, ends[10] + 1)},
      {"no dump where the tenth begins", noDumpAfterNine},
      {"zeros from the twelfth dump on", zeroedTail},
      {"damaged", damaged},
      {"empty", {}},
      {"another game's Marshal", readFile(saveFixture("every_type.rxdata"))},
      {"text", Bytes{'n', 'o', 'p', 'e'}},
  };
  for (const auto& u : unusable) {
    for (SaveState s : {SaveState::Whole, SaveState::Damaged, SaveState::Gone}) {
      SCOPED_TRACE(std::string(u.what) + ", save " + nameOf(s));
      lay(s, u.bytes);
      const auto before = filesIn(dir.path);
      Text keptAs;
      EXPECT_EQ(restore(keptAs), RestoreResult::BackupUnusable);
      EXPECT_EQ(restoreRefusal(RestoreResult::BackupUnusable), "这个备份已损坏或不是本游戏的存档，不能用来还原。");
      EXPECT_TRUE(keptAs.empty());
      expectSaveIs(s);
      EXPECT_EQ(filesIn(dir.path), before);
    }
    // Listed all the same, with the reason.
    const SaveBackups listed = listBackups(pathText(save));
    ASSERT_EQ(listed.entries.size(), 1u);
    EXPECT_NE(listed.entries[0].read.reading, SaveReading::Read);
  }
}

// The way back when the save cannot be opened: a damaged or empty save is
// kept as the further backup like any save; onto a save that is gone the
// backup's bytes go in place, nothing to keep. The backup may be named
// bare, beside the save; it stays as it was.
TEST_F(RestoreTest, OntoADamagedOrMissingSave) {
  for (SaveState s : {SaveState::Whole, SaveState::Damaged, SaveState::Empty, SaveState::Gone}) {
    for (bool bare : {false, true}) {
      SCOPED_TRACE(std::string("save ") + nameOf(s) + (bare ? ", backup named bare" : ""));
      lay(s, good);
      const SaveBackups listed = listBackups(pathText(save));
      EXPECT_EQ(listed.file, pathText(save));
      ASSERT_EQ(listed.entries.size(), 1u);
      EXPECT_EQ(listed.entries[0].read.reading, SaveReading::Read);
      EXPECT_TRUE(saveHasBackups(pathText(save)));
      Text keptAs;
      ASSERT_EQ(restore(bare ? Text("Save1.rxdata.BAK5") : pathText(backup), keptAs), RestoreResult::Restored);
      EXPECT_EQ(readFile(save), good);
      EXPECT_EQ(readFile(backup), good);
      if (s == SaveState::Gone) {
        EXPECT_TRUE(keptAs.empty());
        EXPECT_EQ(filesIn(dir.path), (std::vector<fs::path>{"Save1.rxdata", "Save1.rxdata.BAK5"}));
      } else {
        EXPECT_EQ(keptAs, pathText(kept()));
        EXPECT_TRUE(readFile(kept()) == saveBytes(s));
        EXPECT_EQ(filesIn(dir.path).size(), 3u);
      }
    }
  }
}

// Which backups are the save's: its own, by name and place; a backup that
// is not there is told apart from one that is none of the save's.
TEST_F(RestoreTest, OnlyTheSavesOwnBackups) {
  const struct { Text backup; RestoreResult::Outcome result; } cases[] = {
      {pathText(dir.path / "Save1.rxdata.BAK7"), RestoreResult::NoSuchBackup},
      {"Save1.rxdata.BAK7", RestoreResult::NoSuchBackup},
      {pathText(dir.path / "Save2.rxdata.BAK5"), RestoreResult::NotABackup},
      {pathText(dir.path / "elsewhere" / "Save1.rxdata.BAK5"), RestoreResult::NotABackup},
      {pathText(dir.path / "Save1.rxdata.BAK5x"), RestoreResult::NotABackup},
      {pathText(dir.path / "Save1.rxdata.BAK32"), RestoreResult::NotABackup},
      {"Save2.rxdata.BAK5", RestoreResult::NotABackup},
  };
  for (SaveState s : {SaveState::Whole, SaveState::Gone}) {
    lay(s, good);
    fs::create_directory(dir.path / "elsewhere");
    for (const char* other : {"Save2.rxdata.BAK5", "elsewhere/Save1.rxdata.BAK5", "Save1.rxdata.BAK5x", "Save1.rxdata.BAK32"}) {
      writeFile(dir.path / other, good);
    }
    const auto before = filesIn(dir.path);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.backup + ", save " + nameOf(s));
      Text keptAs;
      EXPECT_EQ(restore(c.backup, keptAs), c.result);
      expectSaveIs(s);
      EXPECT_EQ(filesIn(dir.path), before);
    }
  }
  EXPECT_EQ(restoreRefusal(RestoreResult::NoSuchBackup), "找不到这个备份");
}

// Another program's change while the restore writes: onto a save that is
// gone, a save that appears is never replaced; onto one that is there, a
// change after the copy was kept. Either way the change stays, and the
// restore leaves nothing behind: no kept copy, no temporary file.
struct ChangeWhileRestoring {
  static inline int createsBeforeChange = 0;
  static inline std::function<void()> change;
  static FileResult<OsHandle> createNew(const Text& path, OsHandle like) {
    if (createsBeforeChange-- == 0) change();
    return systemFileMethods().createNew(path, like);
  }
};

TEST_F(RestoreTest, ChangeMeanwhileIsNeverReplacedAndLeavesNothing) {
  FileMethods methods = systemFileMethods();
  methods.createNew = ChangeWhileRestoring::createNew;
  const Bytes theirs = readFile(saveFixture("gold_123.rxdata"));
  const struct { const char* what; SaveState s; int createsBefore; } cases[] = {
      {"a save appears where it was gone", SaveState::Gone, 0},
      {"the save written after it was kept", SaveState::Whole, 1},
      {"a damaged save written after it was kept", SaveState::Damaged, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lay(c.s, good);
    ChangeWhileRestoring::createsBeforeChange = c.createsBefore;
    ChangeWhileRestoring::change = [&] { writeFile(save, theirs); };
    setFileMethods(&methods);
    Text keptAs;
    const RestoreResult result = restore(keptAs);
    setFileMethods(nullptr);
    EXPECT_EQ(result, RestoreResult::ChangedOutside);
    EXPECT_TRUE(keptAs.empty());
    EXPECT_EQ(readFile(save), theirs);
    EXPECT_EQ(readFile(backup), good);
    EXPECT_EQ(filesIn(dir.path), (std::vector<fs::path>{"Save1.rxdata", "Save1.rxdata.BAK5"}));
  }
}

// A restore, like a save, removes what killed runs left beside the save,
// and only that: a running process's temporary file is its own.
TEST_F(RestoreTest, RemovesWhatKilledRunsLeft) {
  char running[32];
  std::snprintf(running, sizeof running, "Save1.rxdata.saveedit-tmp.%X-1",
                static_cast<unsigned>(systemFileMethods().processId()));
  for (SaveState s : {SaveState::Whole, SaveState::Gone}) {
    SCOPED_TRACE(nameOf(s));
    lay(s, good);
    writeFile(dir.path / "Save1.rxdata.saveedit-tmp.7ffffff0-2", Bytes(9, 0xEE));
    writeFile(dir.path / running, Bytes(9, 0xEE));
    Text keptAs;
    ASSERT_EQ(restore(keptAs), RestoreResult::Restored);
    EXPECT_FALSE(fs::exists(dir.path / "Save1.rxdata.saveedit-tmp.7ffffff0-2"));
    EXPECT_TRUE(fs::exists(dir.path / running));
  }
}

// Listed newest first by the file system's own time, finer than seconds
// (restores within one second make several backups).
TEST_F(RestoreTest, NewestFirstWithinASecond) {
  lay(SaveState::Whole, good);
  // Written one after another, each once the file system's clock has moved
  // on, within one second: names alone would put BAK3 first.
  const fs::path names[] = {"Save1.rxdata.BAK3", "Save1.rxdata.BAK13-9", "Save1.rxdata.BAK13-11"};
  std::int64_t last = identityAt(pathText(backup)).modified;
  for (const fs::path& name : names) {
    for (int tries = 0; tries < 100000 && identityAt(pathText(dir.path / name)).modified <= last; ++tries) {
      writeFile(dir.path / name, good);
    }
    last = identityAt(pathText(dir.path / name)).modified;
  }
  const SaveBackups listed = listBackups(pathText(save));
  ASSERT_EQ(listed.entries.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listed.entries[i].path, pathText(dir.path / names[2 - i]));
}

// A temporary name that a process with this run's number left (in another
// container, or before Wine started its numbers again) is passed over, not
// in the way.
TEST_F(RestoreTest, TemporaryNamesOfAnEarlierRunWithThisNumber) {
  for (SaveState s : {SaveState::Whole, SaveState::Gone}) {
    SCOPED_TRACE(nameOf(s));
    lay(s, good);
    const Text next = tempPathFor(pathText(save));  // this run's numbers go on from here
    const std::string stem = next.substr(0, next.rfind('-') + 1);
    const int n = std::stoi(next.substr(next.rfind('-') + 1));
    for (int k = 1; k <= 5; ++k) writeFile(fs::path(stem + std::to_string(n + k)), Bytes(3, 0xEE));
    Text keptAs;
    EXPECT_EQ(restore(keptAs), RestoreResult::Restored);
    EXPECT_EQ(readFile(save), good);
    EXPECT_EQ(tempFilesIn(dir.path).size(), 5u);
  }
}

// A restore that cannot be done says why, and changes nothing.
TEST_F(RestoreTest, RefusalsSayWhy) {
  lay(SaveState::Whole, good);
  const fs::path second = dir.path / "Save1 copy.rxdata";
  fs::create_hard_link(save, second);
  Text keptAs;
  EXPECT_EQ(restore(keptAs), RestoreResult::HardLinked);
  EXPECT_EQ(restoreRefusal(RestoreResult::HardLinked), MESSAGE_SAVE_HARD_LINKED);
  EXPECT_EQ(readFile(save), whole);
  EXPECT_EQ(filesIn(dir.path), (std::vector<fs::path>{"Save1 copy.rxdata", "Save1.rxdata", "Save1.rxdata.BAK5"}));
  fs::remove(second);
  {
    // Another run holds the save's lock past the wait: nothing is known to
    // have changed, and the player is told the save is in use.
    LockHolder other(save, SAVE_LOCK_WAIT_MS + SAVE_LOCK_WAIT_MS / 4);
    ASSERT_TRUE(other.held);
    EXPECT_EQ(restore(keptAs), RestoreResult::Busy);
  }
  EXPECT_EQ(restoreRefusal(RestoreResult::Busy), "存档正被另一个程序（或本工具的另一个窗口）使用，请稍后再试！");
  EXPECT_EQ(readFile(save), whole);
  EXPECT_EQ(filesIn(dir.path), (std::vector<fs::path>{"Save1.rxdata", "Save1.rxdata.BAK5"}));
#ifndef _WIN32
  // A save this user may not write.
  fs::permissions(save, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  giveToUnprivileged(save);
  giveToUnprivileged(backup);
  giveToUnprivileged(dir.path);
  inUnprivilegedChild([&] {
    Text keptAs;
    EXPECT_EQ(restore(keptAs), RestoreResult::NotWritable);
  });
  EXPECT_EQ(restoreRefusal(RestoreResult::NotWritable), "无法写入存档（文件只读或没有权限），存档未修改！");
  EXPECT_EQ(readFile(save), whole);
  EXPECT_EQ(filesIn(dir.path), (std::vector<fs::path>{"Save1.rxdata", "Save1.rxdata.BAK5"}));
#endif
}

// A restore that a failing OS call stops says why: its outcome is chosen by
// the kind of the system's error and carries it, for a text picked by kind;
// the player's text for the outcome stays as it was. Nothing changes.
TEST_F(RestoreTest, AFailingCallsErrorReachesTheOutcome) {
  using enum FileErrorKind;
  const struct {
    const char* what;
    unsigned fault;
    std::int32_t code;
    RestoreResult::Outcome outcome;
    FileErrorKind kind;
  } cases[] = {
      {"the backup unreadable", FAULT_READ, OS_IO_ERROR, RestoreResult::Failed, Io},
      {"the save held without sharing", FAULT_OPEN, OS_HELD, RestoreResult::InUse, InUse},
      {"the save not this user's to write", FAULT_OPEN, OS_DENIED, RestoreResult::NotWritable, AccessDenied},
      {"the disk full as the save is kept", FAULT_WRITE, OS_DISK_FULL, RestoreResult::Failed, DiskFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lay(SaveState::Whole, good);
    const auto before = filesIn(dir.path);
    Text keptAs;
    RestoreResult result;
    {
      FaultInjection fault(c.fault, 1, FaultAction::Fail, c.code);
      result = restore(keptAs);
    }
    EXPECT_EQ(result, c.outcome);
    EXPECT_EQ(result.error, (FileError{c.kind, c.code}));
    EXPECT_EQ(restoreRefusal(result), restoreRefusal(c.outcome));
    EXPECT_TRUE(keptAs.empty());
    expectSaveIs(SaveState::Whole);
    EXPECT_EQ(filesIn(dir.path), before);
  }
}

// Every OS call of a restore fails in turn, onto a save as it is, a damaged
// one and one that is gone: the save is the old one or the restored one;
// unless restored, nothing is left (no kept copy, no temporary file).
TEST_F(RestoreTest, AnyFailingCallLeavesTheOldOrTheRestoredSave) {
  for (SaveState s : {SaveState::Whole, SaveState::Damaged, SaveState::Gone}) {
    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string("save ") + nameOf(s) + ", failing call " + std::to_string(n));
      lay(s, good);
      const auto before = filesIn(dir.path);
      Text keptAs;
      RestoreResult result;
      bool failed = false;
      {
        FaultInjection fault(FAULT_ANY, n);
        result = restore(keptAs);
        failed = FaultInjection::failed();
      }
      EXPECT_EQ(readFile(backup), good);
      EXPECT_TRUE(tempFilesIn(dir.path).empty());
      if (result == RestoreResult::Restored) {
        EXPECT_EQ(readFile(save), good);
        if (s != SaveState::Gone) {
          EXPECT_TRUE(readFile(kept()) == saveBytes(s));
        }
      } else {
        EXPECT_TRUE(keptAs.empty());
        expectSaveIs(s);
        EXPECT_EQ(filesIn(dir.path), before);
      }
      if (!failed) break;
      ++failures;
    }
    EXPECT_GE(failures, s == SaveState::Gone ? 4 : 10);
  }
}

// Backups and restore take the file the path means, as the open does: the
// original when it was written after its VirtualStore copy, else the copy.
TEST_F(RestoreTest, BackupsFollowTheFileThePathMeans) {
  const fs::path game = dir.path / "Program Files (x86)" / "Game";
  const fs::path store = dir.path / "VirtualStore" / "Program Files (x86)" / "Game";
  StandInVirtualStore standIn(game.parent_path(), store.parent_path());
  fs::create_directories(game);
  fs::create_directories(store);
  const fs::path original = game / "Save1.rxdata";
  const fs::path copy = store / "Save1.rxdata";
  // The original written last (the game run as administrator): it is the
  // save, and a change to it is backed up beside it.
  writeFile(copy, readFile(saveFixture("gold_123.rxdata")));
  makeOlder(copy, 2);
  writeFile(original, whole);
  RecordingView recorder;
  const EditorView view = recorder.view();
  SaveEditorState state;
  recorder.pathToChoose = pathText(original);
  onOpenSave(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  recorder.moneyText = "200";
  onSaveChanges(state, view);
  closeSave(state, view);
  const SaveBackups listed = listBackups(pathText(original));
  EXPECT_EQ(listed.file, pathText(original));
  ASSERT_EQ(listed.entries.size(), 1u);
  EXPECT_EQ(readFile(listed.entries[0].path), whole);
  Text keptAs;
  ASSERT_EQ(restoreBackup(pathText(original), listed.entries[0].path, keptAs), RestoreResult::Restored);
  EXPECT_EQ(readFile(original), whole);
  EXPECT_EQ(readFile(copy), readFile(saveFixture("gold_123.rxdata")));
  // The copy written last: the backups beside it are the save's.
  writeFile(copy, good);
  const SaveBackups ofCopy = listBackups(pathText(original));
  EXPECT_EQ(ofCopy.file, pathText(copy));
  EXPECT_TRUE(ofCopy.entries.empty());
}

#ifndef _WIN32
// Runs `body` in a child process; its exit status is body's result.
pid_t inChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(body());
  return child;
}

int exitCodeOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void mark(const fs::path& marker) { writeFile(marker, {}); }
bool waitForMark(const fs::path& marker) {
  for (int i = 0; i < 2000; ++i) {
    if (fs::exists(marker)) return true;
    pauseMilliseconds(10);
  }
  return false;
}

// Three runs, each a process with the OS calls it needs slowed or watched:
// A saves a new amount and its rename is slow; B, a restore, starts while A
// renames and waits for the lock; once B holds it, C saves too.
struct ThreeRuns {
  static inline fs::path folder;
  static FileStatus replaceSlowly(const Text& from, const Text& to) {
    mark(folder / "A-renaming");
    waitForMark(folder / "B-waiting");
    pauseMilliseconds(300);  // the slow rename: B has opened the old file by now
    return systemFileMethods().replace(from, to);
  }
  static FileResult<OsHandle> lockWatched(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
    mark(folder / "B-waiting");
    return systemFileMethods().lock(path, waitMs, locked);
  }
  // B's first new file is made under the lock, once its wait is over.
  static FileResult<OsHandle> createWatched(const Text& path, OsHandle like) {
    mark(folder / "B-locked");
    return systemFileMethods().createNew(path, like);
  }
  static FileStatus replaceAfterC(const Text& from, const Text& to) {
    waitForMark(folder / "C-ended");
    return systemFileMethods().replace(from, to);
  }
};

int setMoney(const fs::path& save, const Text& amount, const FileMethods* methods) {
  RecordingView recorder;
  const EditorView view = recorder.view();
  SaveEditorState state;
  recorder.pathToChoose = pathText(save);
  onOpenSave(state, view);
  if (!state.stored.saveFile) return 2;
  setFileMethods(methods);
  recorder.moneyText = amount;
  onSaveChanges(state, view);
  setFileMethods(nullptr);
  // A refused save keeps the save open: its error message tells.
  const bool done = std::none_of(recorder.messages.begin(), recorder.messages.end(),
                                 [](const ShownMessage& m) { return m.icon == MessageIcon::Error; });
  closeSave(state, view);
  return done ? 0 : 1;
}

// The lock belongs to the file the run changes: a run that waited for the
// lock while another put a new save in place must not go on with the old
// file's lock (a third run would take the new file's at once, and remove
// the waiting run's live temporary file as a leftover).
TEST_F(RestoreTest, ARunThatWaitedLocksTheFileThePathNamesNow) {
  lay(SaveState::Whole, good);
  ThreeRuns::folder = dir.path;
  FileMethods slowRename = systemFileMethods();
  slowRename.replace = ThreeRuns::replaceSlowly;
  const pid_t a = inChild([&] { return setMoney(save, "123", &slowRename); });
  ASSERT_TRUE(waitForMark(dir.path / "A-renaming"));
  FileMethods watched = systemFileMethods();
  watched.lock = ThreeRuns::lockWatched;
  watched.createNew = ThreeRuns::createWatched;
  watched.replace = ThreeRuns::replaceAfterC;
  const pid_t b = inChild([&] {
    setFileMethods(&watched);
    Text keptAs;
    return restore(keptAs) == RestoreResult::Restored ? 0 : 1;
  });
  ASSERT_TRUE(waitForMark(dir.path / "B-locked"));
  const pid_t c = inChild([&] { return setMoney(save, "300", nullptr); });
  const int cCode = exitCodeOf(c);
  mark(dir.path / "C-ended");
  EXPECT_EQ(exitCodeOf(a), 0);
  EXPECT_EQ(exitCodeOf(b), 0);  // its temporary file was not taken away
  EXPECT_EQ(cCode, 1);          // B held the lock of the save C saw
  EXPECT_EQ(readFile(save), good);
  EXPECT_EQ(readFile(todays(1)), whole);                                   // A's backup
  EXPECT_EQ(readFile(todays(2)), readFile(saveFixture("gold_123.rxdata")));  // A's save, kept by B
  EXPECT_TRUE(tempFilesIn(dir.path).empty());
}

// Run by root for a player's save that is gone (a service, a script run
// with sudo): the save put back is the player's, as the backup is.
TEST_F(RestoreTest, ASaveThatIsGoneComesBackAsItsOwners) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  lay(SaveState::Gone, good);
  giveToUnprivileged(backup);
  fs::permissions(backup, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Text keptAs;
  ASSERT_EQ(restore(keptAs), RestoreResult::Restored);
  struct stat made {}, from {};
  ASSERT_EQ(stat(save.c_str(), &made), 0);
  ASSERT_EQ(stat(backup.c_str(), &from), 0);
  EXPECT_EQ(made.st_uid, from.st_uid);
  EXPECT_EQ(made.st_gid, from.st_gid);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
}

// Killed at any step, onto a save as it is, a damaged one or one that is
// gone: the save is the old one or the restored one (or still gone), the
// copy kept of the old one whole or absent, the backup untouched.
TEST_F(RestoreTest, KilledAtAnyStepLeavesTheOldOrTheRestoredSave) {
  for (SaveState s : {SaveState::Whole, SaveState::Damaged, SaveState::Gone}) {
    int kills = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string("save ") + nameOf(s) + ", killed at call " + std::to_string(n));
      lay(s, good);
      const pid_t child = inChild([&] {
        FaultInjection fault(FAULT_ANY | FAULT_REMOVE, n, FaultAction::Kill);
        Text keptAs;
        return restore(keptAs) == RestoreResult::Restored ? 0 : 1;
      });
      const int code = exitCodeOf(child);
      EXPECT_EQ(readFile(backup), good);
      if (code == 0) {
        EXPECT_EQ(readFile(save), good);
        if (s != SaveState::Gone) {
          EXPECT_TRUE(readFile(kept()) == saveBytes(s));
        }
        break;
      }
      ASSERT_EQ(code, 128 + SIGKILL);
      ++kills;
      if (s == SaveState::Gone && !fs::exists(save)) continue;
      const Bytes now = readFile(save);
      EXPECT_TRUE(now == saveBytes(s) || now == good);
      if (fs::exists(kept())) {
        EXPECT_TRUE(readFile(kept()) == saveBytes(s));
      }
    }
    EXPECT_GE(kills, s == SaveState::Gone ? 3 : 6);
  }
}
#endif

}  // namespace
