// Saving a new amount: the field in each form, the refusals, the backup, a
// save changed by another program, and failures and kills that must leave
// the save exactly as it was or exactly as asked.
#include <gtest/gtest.h>

#include "store/backup_restore.h"
#include "base/clock.h"
#include "faulty_methods.h"
#include "files/file_methods.h"
#include "lock_holder.h"
#include "session/money_field.h"
#include "recording_view.h"
#include "store/save_backup.h"
#include "save_fixtures.h"
#include "session/save_open.h"
#include "store/save_write.h"
#include "stand_in_virtual_store.h"
#include "test_files.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <utility>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include "unprivileged.h"
#else
#include <windows.h>
#endif

namespace {

// The real clock, moved on by whole days when a test needs another day.
std::int64_t daysLater = 0;
std::int64_t testClock() { return static_cast<std::int64_t>(std::time(nullptr)) + daysLater * 86400; }

struct SaveWriteTest : ::testing::Test {
  TempDir dir;
  fs::path path = dir.path / "Save1.rxdata";
  SaveEditorState state;
  RecordingView recorder;
  EditorView view = recorder.view();

  void SetUp() override {
    daysLater = 0;
    setClockSource(testClock);
  }
  void TearDown() override {
    closeSave(state, view);
    setClockSource(nullptr);
  }

  void load(const Bytes& content) {
    writeFile(path, content);
    recorder.pathToChoose = pathText(path);
    onOpenSave(state, view);
    ASSERT_TRUE(state.stored.saveFile);
    recorder.messages.clear();
  }
  void save(const Text& amount) {
    recorder.moneyText = amount;
    onSaveChanges(state, view);
  }
  // The day's backup, or the n-th of that day number (2 for ".BAK<day>-2").
  fs::path backupPath(int n = 1) const {
    return fs::path(path).concat(".BAK" + std::to_string(localDateOf(testClock()).day) +
                                 (n == 1 ? "" : "-" + std::to_string(n)));
  }
  // The fixed temporary name of earlier versions, which a leftover may have.
  fs::path tempPath() const { return fs::path(path).concat(".saveedit-tmp"); }
  // A write that failed: the save is as it was.
  static ShownMessage writeFailed() {
    return {"尝试写入失败，程序退出执行！\r\n存档未修改。", MessageIcon::Error};
  }
  // A refusal after the day's backup was made: the backup is named as a
  // copy of the save as it still is, in the refusal, not in a notice.
  ShownMessage afterBackup(const ShownMessage& refusal) const {
    return {refusal.text + "\r\n修改前的存档已备份为\r\n" + pathText(backupPath()), MessageIcon::Error};
  }
  ShownMessage backupFailed(int n = 1) const {
    return {"无法创建备份文件\r\n" + pathText(backupPath(n)) + "\r\n存档未修改！", MessageIcon::Error};
  }
  // After a refused or failed save: the message, the save still open with
  // the amount typed, the button enabled, no temporary file.
  void expectRefused(const ShownMessage& message) {
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages.back(), message);
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_FALSE(recorder.moneyText.empty());
    EXPECT_TRUE(recorder.saveEnabled);
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
  }
  ShownMessage backupNotice(int n = 1) const {
    return {"存档已自动备份为\r\n" + pathText(backupPath(n)) + "\r\n如果修改后存档无法读取请自行手动还原！" +
                "\r\n（也可以用右键菜单里的“从备份还原…”换回。）",
            MessageIcon::Information};
  }

  // The runs a folder's move is tried against: the window's money save,
  // edits written, and a restore of Save1.rxdata.BAK1.
  enum class Run { Money, Edits, Restore };
  struct RunCase {
    const char* what;
    Run run;
    std::vector<ByteEdit> edits;
  };
  static std::vector<RunCase> runCases(std::int64_t size) {
    return {{"the money in a new size (the window's save)", Run::Money, {}},
            {"one edit in place", Run::Edits, {{size - 1, 1, {0x30}}}},
            {"several edits", Run::Edits, {{1, 0, {0x30}}, {size, 0, {0x30, 0x30}}}},
            {"a restore", Run::Restore, {}}};
  }
  // Runs `c` on the save `named` (gold_300, its backup gold_123) through
  // `methods`: the bytes the save then holds when the run went as asked,
  // and in `madeAs` the backup the run names to the player.
  Bytes runWith(const FileMethods& methods, const RunCase& c, const Text& named, Text& madeAs) {
    madeAs.clear();
    if (c.run == Run::Restore) {
      setFileMethods(&methods);
      EXPECT_EQ(restoreBackup(named, "Save1.rxdata.BAK1", madeAs), RestoreResult::Restored);
      setFileMethods(nullptr);
      return readFile(saveFixture("gold_123.rxdata"));
    }
    recorder = RecordingView{};
    recorder.pathToChoose = named;
    onOpenSave(state, view);
    if (!state.stored.saveFile) {
      ADD_FAILURE() << "not opened";
      return {};
    }
    setFileMethods(&methods);
    if (c.run == Run::Edits) {
      const WriteOutcome out = writeEdits(state.stored, c.edits);
      EXPECT_EQ(out.result, WriteResult::Written);
      madeAs = out.backupPath;
    } else {
      save("70000");
    }
    setFileMethods(nullptr);
    EXPECT_TRUE(state.stored.saveFile);
    closeSave(state, view);
    const Bytes original = readFile(saveFixture("gold_300.rxdata"));
    return c.run == Run::Edits ? applyEdits(original, c.edits) : readFile(saveFixture("gold_70000.rxdata"));
  }
};

TEST_F(SaveWriteTest, WritesEachFieldForm) {
  const struct { const char* what; Bytes before; Text amount; Bytes after; } cases[] = {
      {"same size, header 02", {0x02, 0x2C, 0x01}, "40000", {0x02, 0x40, 0x9C}},
      {"same size, header 01 to 0", {0x01, 0xC8}, "0", {0x01, 0x00}},
      {"short form grows by one", {0x69}, "200", {0x01, 0xC8}},
      {"header 00 grows by one", {0x00}, "5", {0x01, 0x05}},
      {"header 03 shrinks by one", {0x03, 0x70, 0x11, 0x01}, "300", {0x02, 0x2C, 0x01}},
      {"the largest amount", {0x69}, "99999999", {0x04, 0xFF, 0xE0, 0xF5, 0x05}},
      {"short form 122 to three bytes", {0x7A}, "65536", {0x03, 0x00, 0x00, 0x01}},
      {"four bytes to one", {0x04, 0xFF, 0xE0, 0xF5, 0x05}, "1", {0x01, 0x01}},
      {"full-width digits", {0x69}, "\xA3\xB1\xA3\xB2\xA3\xB3", {0x01, 0x7B}},
      {"spaces and line breaks around", {0x01, 0x01}, " 12\r\n", {0x01, 0x0C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = RecordingView{};
    fs::remove(backupPath());
    const Bytes original = saveWithField(c.before);
    load(original);
    save(c.amount);
    EXPECT_EQ(readFile(path), saveWithField(c.after));
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_TRUE(recorder.saveEnabled);
    ASSERT_NE(moneyField(state), nullptr);  // the field as the state now knows it: its header and extent
    EXPECT_EQ(state.stored.saveContent[static_cast<std::size_t>(moneyField(state)->at + 1)], c.after[0]);
    EXPECT_EQ(moneyField(state)->extent, static_cast<std::int64_t>(c.after.size()) + 1);
    EXPECT_EQ(recorder.moneyText, c.amount);
    EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});  // once, also on three steps
    EXPECT_EQ(readFile(backupPath()), original);
    closeSave(state, view);
  }
}

TEST_F(SaveWriteTest, TwoSavesInARowWithoutReloading) {
  load(saveWithField({0x02, 0x2C, 0x01}));
  save("70000");
  EXPECT_EQ(readFile(path), saveWithField({0x03, 0x70, 0x11, 0x01}));
  save("300");
  EXPECT_EQ(readFile(path), saveWithField({0x02, 0x2C, 0x01}));
  save("300");
  EXPECT_EQ(readFile(path), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});  // no second notice that day
  EXPECT_EQ(readFile(backupPath()), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_TRUE(recorder.saveEnabled);

  // A new day: the next save makes its own backup of the save as it is then.
  daysLater = 1;
  save("5");
  EXPECT_EQ(recorder.messages.back(), backupNotice());
  EXPECT_EQ(readFile(backupPath()), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0x05}));
}

// The amount saved is the box's whole text: anything but one number of
// 0 to 99999999 is refused in a message that names it, nothing written, the
// save open with the text as typed.
TEST_F(SaveWriteTest, RefusedAmountsTouchNothing) {
  const struct { Text typed; Text named; } cases[] = {
      {"100000000", "“100000000”"}, {"-1", "“-1”"}, {"99999999999", "“99999999999”"},
      {"-99999999999", "“-99999999999”"}, {"999-9", "“999-9”"}, {"1,000,000", "“1,000,000”"},
      {"12ab", "“12ab”"}, {"abc", "“abc”"}, {"", "（空）"}, {" \r\n", "（空）"},
      {"50000\r\n7", "“50000\r\n7”"}, {"１２ ３", "“１２ ３”"},
      {"12345678901234567890123456789012345678901234567890", "“1234567890123456789012345678901234567890…”"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("amount '" + c.typed + "'");
    recorder = RecordingView{};
    const Bytes original = saveWithField({0x69});
    load(original);
    recorder.saveEnabled = true;
    save(c.typed);
    const Text message = "魔币只能是 0～99999999 之间的整数，只填数字。\r\n您填的是：" + c.named + "\r\n存档未修改。";
    EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{message, MessageIcon::Error}}));
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_EQ(recorder.moneyText, c.typed);
    EXPECT_TRUE(recorder.saveEnabled);
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(fs::exists(backupPath()));
  }
}

TEST_F(SaveWriteTest, NoSaveOpen) {
  recorder.moneyText = "100";
  onSaveChanges(state, view);  // never loaded
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_AMOUNT_REFUSED, MessageIcon::Error}}));
  EXPECT_FALSE(recorder.saveEnabled);  // nothing to save

  // After a cancelled open dialog, too.
  recorder = RecordingView{};
  recorder.pathToChoose.reset();
  onOpenSave(state, view);
  save("100");
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_AMOUNT_REFUSED, MessageIcon::Error}}));
  EXPECT_FALSE(recorder.saveEnabled);
}

// The day's backup is made once a day and never over another file: one of
// that name from another day (last month's of the same day number) is kept
// and the next name of the series taken; a name held by a folder stops the
// save.
TEST_F(SaveWriteTest, BackupSeriesOfADay) {
  enum There { NONE, TODAY, OLD, FOLDER };
  const struct {
    const char* what;
    There first, second;  // at .BAK<day> and .BAK<day>-2
    int made;             // the backup made: 1, 2 or 3 (.BAK<day>-3); 0 none
    int failedAt;         // the name that could not be made; 0 the save goes on
  } cases[] = {
      {"none yet", NONE, NONE, 1, 0},
      {"made today", TODAY, NONE, 0, 0},
      {"last month's", OLD, NONE, 2, 0},
      {"last month's and today's second", OLD, TODAY, 0, 0},
      {"two from other months", OLD, OLD, 3, 0},
      {"a folder of the name", FOLDER, NONE, 0, 1},
      {"a folder after last month's", OLD, FOLDER, 0, 2},
  };
  const Bytes older{'o', 'l', 'd'};
  const Bytes original = saveWithField({0x69});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = RecordingView{};
    for (int n : {1, 2, 3}) fs::remove_all(backupPath(n));
    const There at[] = {c.first, c.second};
    for (int n : {1, 2}) {
      if (at[n - 1] == FOLDER) fs::create_directory(backupPath(n));
      if (at[n - 1] == TODAY || at[n - 1] == OLD) writeFile(backupPath(n), older);
      if (at[n - 1] == OLD) makeOlder(backupPath(n), 31);
    }
    load(original);
    save("200");
    if (c.failedAt != 0) {
      expectRefused(backupFailed(c.failedAt));
      EXPECT_EQ(readFile(path), original);
      EXPECT_EQ(recorder.messages.size(), 1u);
      continue;
    }
    EXPECT_EQ(readFile(path), saveWithField({0x01, 0xC8}));
    EXPECT_EQ(recorder.messages,
              c.made == 0 ? std::vector<ShownMessage>{} : std::vector<ShownMessage>{backupNotice(c.made)});
    for (int n : {1, 2, 3}) {
      if (n == c.made) {
        EXPECT_EQ(readFile(backupPath(n)), original);
      } else if (n <= 2 && at[n - 1] != NONE) {
        EXPECT_EQ(readFile(backupPath(n)), older);  // never overwritten
      } else {
        EXPECT_FALSE(fs::exists(backupPath(n)));
      }
    }
    closeSave(state, view);
  }
}

// Another object's own @gold before the party's (a script's system object,
// an actor, a text holding the bytes): only the party's money changes.
TEST_F(SaveWriteTest, OnlyThePartysMoneyChanges) {
  const struct { const char* what; std::function<Bytes(const Bytes&)> save; } cases[] = {
      {"a Game_System's @gold first", [](const Bytes& f) { return gameSave({charactersDump(), systemDumpWithGold(), partyDump(f)}); }},
      {"an actor's @gold first", [](const Bytes& f) { return gameSave({charactersDump(), partyDumpAfterActorGold(f)}); }},
      {"goldi in a text first", [](const Bytes& f) {
         return gameSave({charactersDump(), joinBytes({{0x04, 0x08, '"', 0x0F}, MONEY_BYTES, {0x01, 0x07}}), partyDump(f)});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = RecordingView{};
    fs::remove(backupPath());
    load(c.save({0x02, 0x2C, 0x01}));
    EXPECT_EQ(recorder.moneyText, "300");
    save("70000");
    EXPECT_EQ(readFile(path), c.save({0x03, 0x70, 0x11, 0x01}));
    save("5");
    EXPECT_EQ(readFile(path), c.save({0x01, 0x05}));
    closeSave(state, view);
  }
}

// Another program (the game, say) changed the save after it was opened: the
// save writes nothing, makes no backup, and says so.
TEST_F(SaveWriteTest, SaveChangedByAnotherProgramIsNotWritten) {
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  const struct { const char* what; Bytes changed; bool replaced; } cases[] = {
      {"same size, other bytes", saveWithField({0x02, 0x2D, 0x01}), false},
      {"the field moved", joinBytes({{0x3A, 0x06, 'a', 'c', 't'}, saveWithField({0x02, 0x2C, 0x01})}), false},
      {"cut short", Bytes(original.begin(), original.end() - 3), false},
      {"one byte longer", joinBytes({original, {0x00}}), false},
#ifndef _WIN32  // Windows keeps the name of an open file until it is closed
      {"replaced by another file of the same bytes", original, true},
#endif
  };
  for (const char* amount : {"40000", "70000"}) {  // same size, new size
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", amount " + amount);
      recorder = RecordingView{};
      fs::remove(backupPath());
      load(original);
      if (c.replaced) {
        const fs::path other = dir.path / "other";
        writeFile(other, c.changed);
        fs::remove(path);
        fs::rename(other, path);
      } else {
        writeFile(path, c.changed);
      }
      save(amount);
      expectRefused({MESSAGE_SAVE_CHANGED_OUTSIDE, MessageIcon::Error});
      EXPECT_EQ(recorder.messages.size(), 1u);
      EXPECT_EQ(readFile(path), c.changed);
      EXPECT_FALSE(fs::exists(backupPath()));
    }
  }
}

// The backup notice comes once the save is written and its lock and handle
// given back: while the player reads it, another run saves the same file at
// once, with a new size too (Windows replaces no file that is held open).
TEST_F(SaveWriteTest, BackupNoticeComesAfterTheSave) {
  load(saveWithField({0x02, 0x2C, 0x01}));
  Bytes duringNotice;
  bool otherSaved = false;
  view.showMessage = [&](const Text& text, MessageIcon icon) {
    recorder.messages.push_back({text, icon});
    if (icon != MessageIcon::Information) return;
    duringNotice = readFile(path);
    SaveEditorState other;
    RecordingView otherRecorder;
    otherRecorder.pathToChoose = pathText(path);
    const EditorView otherView = otherRecorder.view();
    onOpenSave(other, otherView);
    otherRecorder.moneyText = "5";
    onSaveChanges(other, otherView);
    otherSaved = static_cast<bool>(other.stored.saveFile) && otherRecorder.messages.empty();
    closeSave(other, otherView);
  };
  save("70000");
  view = recorder.view();
  EXPECT_EQ(duringNotice, saveWithField({0x03, 0x70, 0x11, 0x01}));
  EXPECT_TRUE(otherSaved);
  EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0x05}));
}

// Saves that Ruby's Marshal wrote: every amount reads back as Ruby wrote it,
// and a saved amount gives the bytes Ruby writes for it (from 123 on, where
// Ruby too writes the long form), whatever the size it had.
TEST_F(SaveWriteTest, SavesThatRubyWrote) {
  for (int gold : {0, 1, 117, 118, 122, 123, 300, 70000, 99999999}) {
    SCOPED_TRACE(gold);
    recorder = RecordingView{};
    load(readFile(saveFixture("gold_" + std::to_string(gold) + ".rxdata")));
    EXPECT_EQ(recorder.moneyText, std::to_string(gold));
    closeSave(state, view);
  }
  const struct { int from; const char* to; } cases[] = {
      {300, "70000"}, {70000, "300"}, {122, "99999999"}, {0, "123"}, {99999999, "123"}, {300, "300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + c.to);
    load(readFile(saveFixture("gold_" + std::to_string(c.from) + ".rxdata")));
    save(c.to);
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_EQ(readFile(path), readFile(saveFixture("gold_" + std::string(c.to) + ".rxdata")));
    closeSave(state, view);
  }
}

// Saves that Ruby wrote where the party's @gold is not the first: a
// Game_System's own @gold a dump before, or the actors' @gold making the
// party's name a symbol link. The party's money shows and changes, and the
// file is then byte for byte what Ruby writes for the party's new amount
// (so Ruby loads it with only that changed).
TEST_F(SaveWriteTest, PartysOwnMoneyInSavesRubyWrote) {
  for (const char* kind : {"system_gold", "actor_gold"}) {
    SCOPED_TRACE(kind);
    recorder = RecordingView{};
    fs::remove(backupPath());
    load(readFile(saveFixture(std::string(kind) + "_300.rxdata")));
    EXPECT_EQ(recorder.moneyText, "300");
    save("70000");
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_EQ(readFile(path), readFile(saveFixture(std::string(kind) + "_70000.rxdata")));
    closeSave(state, view);
  }
}

// One run at a time on a save: a save waits while another run holds the
// save's lock, goes on when that run ends (it died holding it, here), and
// gives up untouched, as changed by another program, when it is held
// longer than the wait.
TEST_F(SaveWriteTest, OneRunAtATimeOnASave) {
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  const struct { const char* what; int holdMs; bool saved; } cases[] = {
      {"held for a moment", SAVE_LOCK_WAIT_MS / 8, true},
      {"held past the wait", SAVE_LOCK_WAIT_MS + SAVE_LOCK_WAIT_MS / 4, false},
  };
  for (const auto& c : cases) {
    for (const char* amount : {"40000", "70000"}) {  // same size, new size
      SCOPED_TRACE(std::string(c.what) + ", amount " + amount);
      recorder = RecordingView{};
      fs::remove(backupPath());
      load(original);
      LockHolder other(path, c.holdMs);
      ASSERT_TRUE(other.held);
      save(amount);
      if (c.saved) {
        EXPECT_TRUE(state.stored.saveFile);
        EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});
        EXPECT_NE(readFile(path), original);
      } else {
        // Nothing changed the save: the player is told it is in use.
        expectRefused({"存档正被另一个程序（或本工具的另一个窗口）使用，请稍后再试！", MessageIcon::Error});
        EXPECT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(readFile(path), original);
        EXPECT_FALSE(fs::exists(backupPath()));
      }
      closeSave(state, view);
    }
  }
}

// Another program's change, made from inside a save at a chosen moment.
struct ChangeInsideTheSave {
  enum Moment { InTheComparison, WhileTheBackupIsWritten };
  static inline Moment moment = InTheComparison;
  static inline bool armed = false;  // from the lock on
  static inline std::function<void()> change;

  static void fire() {
    armed = false;
    change();
  }
  static FileResult<OsHandle> lock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
    const FileResult<OsHandle> held = systemFileMethods().lock(path, waitMs, locked);
    armed = true;
    return held;
  }
  // After the comparison's first block, which is the whole of a small save.
  static FileResult<std::int64_t> readAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
    const FileResult<std::int64_t> got = systemFileMethods().readAt(file, offset, buffer, count);
    if (armed && moment == InTheComparison) fire();
    return got;
  }
  static FileResult<OsHandle> createNew(const Text& path, OsHandle like) {
    const FileResult<OsHandle> made = systemFileMethods().createNew(path, like);
    if (armed && moment == WhileTheBackupIsWritten) fire();
    return made;
  }
};

// The game writes the save in place, or another program puts a new save in
// its place, while this save compares the file or writes the backup: the
// other program's save stays, and the player is told.
TEST_F(SaveWriteTest, ChangeDuringTheCheckIsNeverOverwritten) {
  FileMethods methods = systemFileMethods();
  methods.lock = ChangeInsideTheSave::lock;
  methods.readAt = ChangeInsideTheSave::readAt;
  methods.createNew = ChangeInsideTheSave::createNew;
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  Bytes theirs = original;
  theirs[1] = 0x09;  // a byte the comparison has read already
  const fs::path other = dir.path / "other";
  const std::function<void()> inPlace = [&] {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(1);
    f.put(static_cast<char>(theirs[1]));
  };
  const std::function<void()> renamedOver = [&] {
    writeFile(other, theirs);
    fs::rename(other, path);
  };
  const struct { const char* what; ChangeInsideTheSave::Moment moment; std::function<void()> change; } cases[] = {
      {"in place, in the comparison", ChangeInsideTheSave::InTheComparison, inPlace},
      {"in place, while the backup is written", ChangeInsideTheSave::WhileTheBackupIsWritten, inPlace},
#ifndef _WIN32  // Windows renames nothing over a file that a program holds open
      {"renamed over, in the comparison", ChangeInsideTheSave::InTheComparison, renamedOver},
      {"renamed over, while the backup is written", ChangeInsideTheSave::WhileTheBackupIsWritten, renamedOver},
#endif
  };
  for (const auto& c : cases) {
    for (const char* amount : {"40000", "70000"}) {
      SCOPED_TRACE(std::string(c.what) + ", amount " + amount);
      recorder = RecordingView{};
      fs::remove(backupPath());
      writeFile(path, original);
      makeOlder(path, 1);  // written by the game some time ago
      recorder.pathToChoose = pathText(path);
      onOpenSave(state, view);
      ASSERT_TRUE(state.stored.saveFile);
      ChangeInsideTheSave::moment = c.moment;
      ChangeInsideTheSave::armed = false;
      ChangeInsideTheSave::change = c.change;
      setFileMethods(&methods);
      save(amount);
      setFileMethods(nullptr);
      EXPECT_FALSE(ChangeInsideTheSave::armed);  // the change was made
      EXPECT_EQ(recorder.messages.size(), 1u);  // no backup notice without a change written
      EXPECT_EQ(readFile(path), theirs);
      if (c.moment == ChangeInsideTheSave::WhileTheBackupIsWritten) {
        expectRefused(afterBackup({MESSAGE_SAVE_CHANGED_OUTSIDE, MessageIcon::Error}));
        EXPECT_EQ(readFile(backupPath()), original);
      } else {
        expectRefused({MESSAGE_SAVE_CHANGED_OUTSIDE, MessageIcon::Error});
        EXPECT_FALSE(fs::exists(backupPath()));
      }
    }
  }
}

// A save with a second name (a hard link): a change in place reaches both
// names; a new-size change would leave the other name on the old save, so
// it is refused, nothing written.
TEST_F(SaveWriteTest, HardLinkedSave) {
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  writeFile(path, original);
  const fs::path second = dir.path / "Save1 copy.rxdata";
  fs::create_hard_link(path, second);
  recorder.pathToChoose = pathText(path);
  onOpenSave(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  save("70000");
  expectRefused({MESSAGE_SAVE_HARD_LINKED, MessageIcon::Error});
  EXPECT_EQ(readFile(path), original);
  EXPECT_FALSE(fs::exists(backupPath()));
  onOpenSave(state, view);
  save("40000");
  EXPECT_TRUE(state.stored.saveFile);
  EXPECT_EQ(readFile(second), saveWithField({0x02, 0x40, 0x9C}));
  EXPECT_EQ(readFile(path), readFile(second));
}

// A save in a folder that Windows virtualises, which this user may read but
// not write: the first change makes the copy in the VirtualStore (opening
// made none) and edits that; the game folder's save stays as it was, and the
// backup goes beside the copy.
TEST_F(SaveWriteTest, FirstChangeMakesTheVirtualStoreCopy) {
  const fs::path game = dir.path / "Program Files (x86)" / "Game";
  const fs::path store = dir.path / "VirtualStore" / "Program Files (x86)" / "Game";
  StandInVirtualStore standIn(game.parent_path(), store.parent_path());
  StandInVirtualStore::gameFolderFails = FileErrorKind::AccessDenied;
  fs::create_directories(game);
  path = game / "Save1.rxdata";
  const Bytes original = saveWithField({0x69});
  writeFile(path, original);
  recorder.pathToChoose = pathText(path);
  onOpenSave(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_FALSE(fs::exists(store));
  save("200");
  EXPECT_TRUE(state.stored.saveFile);
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(readFile(store / "Save1.rxdata"), saveWithField({0x01, 0xC8}));
  path = store / "Save1.rxdata";
  EXPECT_EQ(state.stored.savePath, pathText(path));
  EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});
  EXPECT_EQ(readFile(backupPath()), original);
  save("70000");  // the copy from now on
  EXPECT_EQ(readFile(path), saveWithField({0x03, 0x70, 0x11, 0x01}));
  EXPECT_TRUE(tempFilesIn(store).empty());
}

// Both copies there, and the original written later (the game run as
// administrator writes it) but not writable by this user: the original is
// opened, and the change goes to the VirtualStore copy, as Windows would
// redirect the game's own write. What the player opened (the original) is
// the day's backup beside the copy, named in the notice; the copy's own
// older bytes are kept under the next name; then the copy is replaced whole
// by the edited save. The original stays.
TEST_F(SaveWriteTest, NewerOriginalThatMayNotBeWrittenGoesToTheCopy) {
  const fs::path game = dir.path / "Program Files (x86)" / "Game";
  const fs::path store = dir.path / "VirtualStore" / "Program Files (x86)" / "Game";
  StandInVirtualStore standIn(game.parent_path(), store.parent_path());
  StandInVirtualStore::gameFolderFails = FileErrorKind::AccessDenied;
  fs::create_directories(game);
  fs::create_directories(store);
  const Bytes stale = saveWithField({0x02, 0x2C, 0x01});
  const Bytes original = saveWithField({0x69});
  writeFile(store / "Save1.rxdata", stale);
  makeOlder(store / "Save1.rxdata", 2);
  path = game / "Save1.rxdata";
  writeFile(path, original);
  recorder.pathToChoose = pathText(path);
  onOpenSave(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_EQ(recorder.moneyText, "100");  // the original, written last
  save("200");
  EXPECT_TRUE(state.stored.saveFile);
  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(readFile(store / "Save1.rxdata"), saveWithField({0x01, 0xC8}));
  path = store / "Save1.rxdata";
  EXPECT_EQ(state.stored.savePath, pathText(path));
  EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});
  EXPECT_EQ(readFile(backupPath()), original);
  EXPECT_EQ(readFile(backupPath(2)), stale);
  EXPECT_FALSE(fs::exists(backupPath(3)));
  EXPECT_TRUE(tempFilesIn(store).empty());
  // The way back lists both, and leads to the save the player saw.
  const SaveBackups backups = listBackups(pathText(game / "Save1.rxdata"));
  EXPECT_EQ(backups.file, pathText(path));
  EXPECT_EQ(backups.entries.size(), 2u);
}

#ifndef _WIN32
// A save reached through a symbolic link, of the file or of its folder (a
// save folder linked into a synced one): edited where it lives, the link
// stays a link, and the backup goes beside the file itself, named after it.
TEST_F(SaveWriteTest, SaveThroughALink) {
  const fs::path real = dir.path / "synced";
  fs::create_directory(real);
  const Bytes original = saveWithField({0x69});
  const struct { const char* what; fs::path link; fs::path opened; } cases[] = {
      {"the save is a link", dir.path / "Save1.rxdata", dir.path / "Save1.rxdata"},
      {"its folder is a link", dir.path / "linked", dir.path / "linked" / "Save7.rxdata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    recorder = RecordingView{};
    const fs::path target = real / c.opened.filename();
    writeFile(target, original);
    if (c.link.filename() == "linked") {
      fs::create_directory_symlink(real, c.link);
    } else {
      fs::create_symlink(target, c.link);
    }
    recorder.pathToChoose = pathText(c.opened);
    onOpenSave(state, view);
    ASSERT_TRUE(state.stored.saveFile);
    for (const char* amount : {"200", "70000", "40000"}) save(amount);
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(readFile(target), saveWithField({0x02, 0x40, 0x9C}));
    path = target;
    EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});
    EXPECT_EQ(readFile(backupPath()), original);
    EXPECT_TRUE(tempFilesIn(real).empty());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);  // link and folder
    closeSave(state, view);
    fs::remove(c.link);
  }
}

// The folder moves while a run waits for the lock: the link the player
// named it by is repointed to its new place, and another save appears at
// its old place. Each run goes on in the folder it started in: the save
// the player named is changed where it is now, the other file keeps every
// byte, and no temporary file stays in either folder.
struct MoveFolderInTheWait {
  static inline std::function<void()> move;
  static FileResult<OsHandle> lock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
    if (move) std::exchange(move, nullptr)();
    return systemFileMethods().lock(path, waitMs, locked);
  }
};

TEST_F(SaveWriteTest, AFolderMovedDuringTheRunIsFollowed) {
  const fs::path first = dir.path / "A", moved = dir.path / "B", link = dir.path / "linked";
  const Bytes original = readFile(saveFixture("gold_300.rxdata"));
  const Bytes backup = readFile(saveFixture("gold_123.rxdata"));
  const Bytes other = saveWithField({0x01, 0x07});
  const Text named = pathText(link / "Save1.rxdata");
  FileMethods methods = systemFileMethods();
  methods.lock = MoveFolderInTheWait::lock;
  for (const RunCase& c : runCases(static_cast<std::int64_t>(original.size()))) {
    SCOPED_TRACE(c.what);
    fs::remove_all(first);
    fs::remove_all(moved);
    fs::remove(link);
    fs::create_directory(first);
    fs::create_directory_symlink(first, link);
    writeFile(first / "Save1.rxdata", original);
    writeFile(first / "Save1.rxdata.BAK1", backup);
    MoveFolderInTheWait::move = [&] {
      fs::rename(first, moved);
      fs::remove(link);
      fs::create_directory_symlink(moved, link);
      fs::create_directory(first);
      writeFile(first / "Save1.rxdata", other);
    };
    Text madeAs;  // the backup as the run names it to the player
    const Bytes expected = runWith(methods, c, named, madeAs);
    EXPECT_FALSE(MoveFolderInTheWait::move);  // the folder was moved
    EXPECT_EQ(readFile(first / "Save1.rxdata"), other);
    EXPECT_EQ(readFile(moved / "Save1.rxdata"), expected);
    EXPECT_EQ(std::distance(fs::directory_iterator(first), fs::directory_iterator()), 1);
    EXPECT_TRUE(tempFilesIn(moved).empty());
    // The backup is named where it was made, in the folder's new place.
    if (c.run != Run::Money) {
      EXPECT_EQ(madeAs, pathText(moved / ("Save1.rxdata.BAK" + std::to_string(localDateOf(testClock()).day))));
      EXPECT_EQ(readFile(fs::path(madeAs)), original);
    }
  }
}

// A link to a save whose real path this tool cannot name (a folder named in
// another encoding than UTF-8): the save opens, but a change is refused
// rather than put in the link's place.
TEST_F(SaveWriteTest, LinkToAPathThatCannotBeNamed) {
  const fs::path folder = dir.path / std::string("caf\xE9");
  fs::create_directory(folder);
  const Bytes original = saveWithField({0x69});
  writeFile(folder / "Save1.rxdata", original);
  fs::create_symlink(folder / "Save1.rxdata", path);
  recorder.pathToChoose = pathText(path);
  onOpenSave(state, view);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_EQ(recorder.moneyText, "100");
  save("70000");
  expectRefused(writeFailed());
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(readFile(folder / "Save1.rxdata"), original);
  EXPECT_FALSE(fs::exists(backupPath()));
}

// A save in a shared folder that belongs to another user: a new save put in
// its place would be this user's and could lock its owner out, so a change
// of size is refused, nothing written; a change in place keeps the owner.
TEST_F(SaveWriteTest, SaveOfAnotherOwnerKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  writeFile(path, original);
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  fs::permissions(dir.path, fs::perms::all);
  inUnprivilegedChild([&] {
    recorder = RecordingView{};
    load(original);
    save("70000");
    expectRefused(afterBackup(writeFailed()));
    EXPECT_EQ(readFile(path), original);
    load(original);
    save("40000");
    EXPECT_TRUE(state.stored.saveFile);
  });
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(readFile(path), saveWithField({0x02, 0x40, 0x9C}));
}

// The backup and the new save keep the save's permission bits.
TEST_F(SaveWriteTest, BackupAndNewSaveKeepThePermissions) {
  load(saveWithField({0x69}));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  onOpenSave(state, view);
  save("70000");
  EXPECT_TRUE(state.stored.saveFile);
  const auto kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  EXPECT_EQ(fs::status(backupPath()).permissions(), kept);
  EXPECT_EQ(fs::status(path).permissions(), kept);
}
#endif

#ifdef _WIN32
// A run holds its folder with a handle that shares no delete: while it
// waits for the lock, and at each write, replace and rename after, the
// folder cannot be moved (Windows, and Wine, refuse MoveFileW on it). The
// run then changes the save it was named, in its place, and lets the
// folder go.
struct MoveFolderDuringTheRun {
  static inline std::function<void()> tryMove;
  static FileResult<OsHandle> lock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
    tryMove();
    return systemFileMethods().lock(path, waitMs, locked);
  }
  static FileStatus writeAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
    tryMove();
    return systemFileMethods().writeAt(file, offset, buffer, count);
  }
  static FileStatus replace(const Text& from, const Text& to) {
    tryMove();
    return systemFileMethods().replace(from, to);
  }
  static FileStatus renameNew(const Text& from, const Text& to) {
    tryMove();
    return systemFileMethods().renameNew(from, to);
  }
};

TEST_F(SaveWriteTest, AFolderHeldByARunCannotBeMoved) {
  const fs::path folder = dir.path / "A", moved = dir.path / "B";
  const Bytes original = readFile(saveFixture("gold_300.rxdata"));
  const Bytes backup = readFile(saveFixture("gold_123.rxdata"));
  const fs::path named = folder / "Save1.rxdata";
  FileMethods methods = systemFileMethods();
  methods.lock = MoveFolderDuringTheRun::lock;
  methods.writeAt = MoveFolderDuringTheRun::writeAt;
  methods.replace = MoveFolderDuringTheRun::replace;
  methods.renameNew = MoveFolderDuringTheRun::renameNew;
  int tries = 0, moves = 0;
  MoveFolderDuringTheRun::tryMove = [&] {
    ++tries;
    if (MoveFileW(folder.wstring().c_str(), moved.wstring().c_str())) ++moves;
  };
  for (const RunCase& c : runCases(static_cast<std::int64_t>(original.size()))) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directory(folder);
    writeFile(named, original);
    writeFile(folder / "Save1.rxdata.BAK1", backup);
    tries = moves = 0;
    Text madeAs;
    const Bytes expected = runWith(methods, c, pathText(named), madeAs);
    EXPECT_GE(tries, 2);  // the lock's wait, then the writes
    EXPECT_EQ(moves, 0);
    ASSERT_FALSE(fs::exists(moved));
    EXPECT_EQ(readFile(named), expected);
    EXPECT_TRUE(tempFilesIn(folder).empty());
    // The run let the folder go.
    ASSERT_TRUE(MoveFileW(folder.wstring().c_str(), moved.wstring().c_str()));
    fs::remove_all(moved);
  }
}
#endif

// Leftovers of killed runs beside the save go at the next save, and nothing
// else does: not a running process's (another run that is writing), not
// another save's, not a name that only looks alike.
TEST_F(SaveWriteTest, LeftoverTemporaryFilesAreRemovedByTheNextSave) {
  // A process number no system gives out, and this running process's.
  const std::string gone = "7ffffff0";
  const std::string running = [] {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(systemFileMethods().processId()));
    return std::string(hex);
  }();
  const fs::path leftovers[] = {tempPath(), fs::path(tempPath()).concat("." + gone + "-3")};
  const fs::path kept[] = {fs::path(tempPath()).concat("." + running + "-3"),
                           dir.path / ("Save2.rxdata.saveedit-tmp." + gone + "-3"), fs::path(path).concat(".saveedit-tmpx"),
                           fs::path(tempPath()).concat(".zz-3"), dir.path / "notes.saveedit-tmp"};
  for (const auto& p : leftovers) writeFile(p, Bytes(50, 0xEE));
  for (const auto& p : kept) writeFile(p, Bytes(5, 0xEE));
  load(saveWithField({0x69}));
  save("200");
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0xC8}));
  EXPECT_EQ(readFile(backupPath()), saveWithField({0x69}));
  for (const auto& p : leftovers) EXPECT_FALSE(fs::exists(p)) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
}

// Every OS call of a save fails in turn: the save stays byte-for-byte as it
// was, no temporary file is left, any backup is whole, and the player is told.
TEST_F(SaveWriteTest, AnyFailingCallLeavesTheSaveAsItWas) {
  Bytes tail(3 << 20);  // several blocks of the comparison
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
  const struct { const char* what; Bytes before; Text amount; bool backupDue; } cases[] = {
      {"same size", {0x02, 0x2C, 0x01}, "40000", true},
      {"grows", {0x69}, "200", true},
      {"shrinks", {0x03, 0x70, 0x11, 0x01}, "300", true},
      {"same size, backup made already", {0x02, 0x2C, 0x01}, "40000", false},
      {"grows, backup made already", {0x69}, "200", false},
  };
  for (const auto& c : cases) {
    const Bytes original = joinBytes({saveWithField(c.before), tail});
    int failures = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", failing call " + std::to_string(n));
      recorder = RecordingView{};
      fs::remove(backupPath());
      if (!c.backupDue) writeFile(backupPath(), Bytes{'o', 'l', 'd'});
      load(original);
      bool failed = false;
      {
        FaultInjection fault(FAULT_ANY, n);
        save(c.amount);
        failed = FaultInjection::failed();
      }
      if (!failed) {
        EXPECT_TRUE(state.stored.saveFile);
        EXPECT_NE(readFile(path), original);
        closeSave(state, view);
        break;
      }
      ++failures;
      // A refused save keeps the save open: the error message tells them apart.
      if (recorder.messages.empty() || recorder.messages.back().icon != MessageIcon::Error) {
        // Only the look at the file after its own write failed: the save
        // is done, and the next one will look at the whole file again.
        EXPECT_TRUE(state.stored.saveFile);
        EXPECT_NE(readFile(path), original);
        closeSave(state, view);
        continue;
      }
      EXPECT_TRUE(readFile(path) == original);
      const ShownMessage last = recorder.messages.empty() ? ShownMessage{} : recorder.messages.back();
      // The refusal names the backup made before it, if one was.
      const bool backupMade = c.backupDue && fs::exists(backupPath());
      auto told = [&](const ShownMessage& refusal) { return last == (backupMade ? afterBackup(refusal) : refusal); };
      EXPECT_TRUE(told(writeFailed()) || last == backupFailed() ||
                  told({MESSAGE_SAVE_CHANGED_OUTSIDE, MessageIcon::Error}) ||
                  told({MESSAGE_SAVE_NOT_WRITABLE, MessageIcon::Error}))
          << last.text;
      EXPECT_EQ(recorder.messages.size(), 1u);
      expectRefused(last);
      if (c.backupDue && fs::exists(backupPath())) {
        EXPECT_TRUE(readFile(backupPath()) == original);
      }
      if (!c.backupDue) {
        EXPECT_EQ(readFile(backupPath()), (Bytes{'o', 'l', 'd'}));
      }
    }
    EXPECT_GE(failures, c.backupDue ? 8 : 4) << c.what;
  }
}

// A leftover that cannot be removed is in nobody's way (every run's
// temporary name is its own); the next save removes it.
TEST_F(SaveWriteTest, LeftoverThatCannotBeRemoved) {
  writeFile(tempPath(), Bytes(5, 0xEE));
  load(saveWithField({0x69}));
  {
    FaultInjection fault(FAULT_REMOVE, 1);
    save("200");
  }
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0xC8}));
  EXPECT_TRUE(fs::exists(tempPath()));
  save("70000");
  EXPECT_EQ(readFile(path), saveWithField({0x03, 0x70, 0x11, 0x01}));
  EXPECT_TRUE(tempFilesIn(dir.path).empty());
}

// Several edits at once, some growing the bytes and some shrinking them,
// at the start, the end and side by side: the file and the kept copy both
// become the bytes with the edits made.
TEST_F(SaveWriteTest, SeveralEditsOfMixedSizes) {
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  const std::int64_t size = static_cast<std::int64_t>(original.size());
  const struct { const char* what; std::vector<ByteEdit> edits; } cases[] = {
      {"grow, then shrink", {{0, 0, {0xAA, 0xBB}}, {5, 3, {0xCC}}, {size, 0, {0xDD}}}},
      {"shrink, then grow", {{1, 4, {}}, {9, 1, {0x01, 0x02, 0x03, 0x04}}, {10, 0, {0x05}}}},
      {"side by side", {{3, 1, {0x10, 0x11}}, {4, 1, {}}, {5, 2, {0x12}}, {7, 0, {0x13, 0x14, 0x15}}}},
      {"the whole end", {{2, 0, {0x20}}, {size - 6, 6, {0x21, 0x22}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    load(original);
    StoredSave& stored = state.stored;
    ASSERT_EQ(writeEdits(stored, c.edits).result, WriteResult::Written);
    const Bytes expected = applyEdits(original, c.edits);
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(Bytes(stored.saveContent.begin(), stored.saveContent.end()), expected);
    closeSave(state, view);
  }
}

TEST_F(SaveWriteTest, WriteOperationsWithoutAFile) {
  EXPECT_EQ(writeInPlace(state.stored, 16, Bytes{0x01}), WriteResult::Failed);
  EXPECT_EQ(rewriteWithEdits(state.stored, {ByteEdit{16, 1, {0x01, 0x01}}}), WriteResult::Failed);
  Text backup;
  EXPECT_EQ(backupSaveOnce(state.stored, backup), BackupResult::NotDue);
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_TRUE(tempFilesIn(dir.path).empty());
}

#ifndef _WIN32
// A real failure of the OS: the file may not grow past its size (EFBIG).
TEST_F(SaveWriteTest, FileSizeLimitLeavesTheSaveAsItWas) {
  const Bytes original = saveWithField({0x69});
  load(original);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  limited.rlim_cur = original.size();
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  save("200");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(readFile(backupPath()), original);  // the backup fitted; the larger new save did not
  expectRefused(afterBackup(writeFailed()));
}

// Killed at any step of a save: afterwards the save is exactly the old file
// or exactly the new one, and a backup is whole or absent.
TEST_F(SaveWriteTest, KilledAtAnyStepLeavesTheOldOrTheNewSave) {
  Bytes tail(3 << 20);
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(i * 11 + (i >> 10));
  const struct { const char* what; Bytes before; Text amount; Bytes after; } cases[] = {
      {"new size", {0x69}, "200", {0x01, 0xC8}},
      {"same size", {0x02, 0x2C, 0x01}, "40000", {0x02, 0x40, 0x9C}},
  };
  for (const auto& c : cases) {
    const Bytes original = joinBytes({saveWithField(c.before), tail});
    const Bytes saved = joinBytes({saveWithField(c.after), tail});
    int kills = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", killed at call " + std::to_string(n));
      writeFile(path, original);
      fs::remove(backupPath());  // a leftover temporary file stays, as after a real kill
      std::fflush(nullptr);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        recorder.pathToChoose = pathText(path);
        onOpenSave(state, view);
        FaultInjection fault(FAULT_ANY | FAULT_REMOVE, n, FaultAction::Kill);
        recorder.moneyText = c.amount;
        onSaveChanges(state, view);
        _exit(state.stored.saveFile ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      const Bytes now = readFile(path);
      if (WIFEXITED(status)) {  // not killed: every step has had its turn
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(now == saved);
        EXPECT_TRUE(readFile(backupPath()) == original);
        for (const auto& t : tempFilesIn(dir.path)) ADD_FAILURE() << t;
        break;
      }
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      ++kills;
      EXPECT_TRUE(now == original || now == saved);
      if (fs::exists(backupPath())) {
        EXPECT_TRUE(readFile(backupPath()) == original);
      }
    }
    EXPECT_GE(kills, 8) << c.what;
  }
}

// The same with real kills at points spread over a whole save of a larger
// file, wherever they land inside the OS calls.
TEST_F(SaveWriteTest, KilledAtAnyMomentLeavesTheOldOrTheNewSave) {
  Bytes tail(24 << 20);
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(i * 5 + (i >> 9));
  const Bytes original = joinBytes({saveWithField({0x69}), tail});
  const Bytes saved = joinBytes({saveWithField({0x03, 0x70, 0x11, 0x01}), tail});
  auto startSave = [&] {
    writeFile(path, original);
    fs::remove(backupPath());
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      recorder.pathToChoose = pathText(path);
      onOpenSave(state, view);
      recorder.moneyText = "70000";
      onSaveChanges(state, view);
      _exit(state.stored.saveFile ? 0 : 1);
    }
    return child;
  };
  auto seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  const double start = seconds();
  const pid_t whole = startSave();
  ASSERT_GT(whole, 0);
  int status = 0;
  ASSERT_EQ(waitpid(whole, &status, 0), whole);
  const double runTime = seconds() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(readFile(path) == saved);

  constexpr int POINTS = 16;
  for (int i = 1; i < POINTS; ++i) {
    SCOPED_TRACE("killed after " + std::to_string(i) + "/" + std::to_string(POINTS) + " of a save");
    const pid_t child = startSave();
    ASSERT_GT(child, 0);
    const double delay = runTime * i / POINTS;  // where the kill lands, not a wait for anything
    const timespec pause{static_cast<time_t>(delay), static_cast<long>((delay - static_cast<double>(static_cast<time_t>(delay))) * 1e9)};
    nanosleep(&pause, nullptr);
    kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Bytes now = readFile(path);
    EXPECT_TRUE(now == original || now == saved);
    if (fs::exists(backupPath())) {
      EXPECT_TRUE(readFile(backupPath()) == original);
    }
  }
}

// No way to make the backup: nothing is written to the save, and no partial
// backup stays.
TEST_F(SaveWriteTest, BackupInAReadOnlyFolder) {
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  writeFile(path, original);
  giveToUnprivileged(path);
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const struct { const char* what; Text amount; bool backupThere; ShownMessage message; Bytes after; } cases[] = {
      {"backup due", "40000", false, backupFailed(), original},
      {"backup there, same size", "40000", true, {}, saveWithField({0x02, 0x40, 0x9C})},
      {"backup there, new size", "70000", true, writeFailed(), original},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path, original);
    fs::remove(backupPath());
    if (c.backupThere) writeFile(backupPath(), Bytes{'o', 'l', 'd'});
    inUnprivilegedChild([&] {
      recorder = RecordingView{};
      load(original);
      save(c.amount);
      if (c.message.text.empty()) {
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_TRUE(state.stored.saveFile);
      } else {
        expectRefused(c.message);
      }
      EXPECT_EQ(readFile(path), c.after);
    });
    if (!c.backupThere) {
      EXPECT_FALSE(fs::exists(backupPath()));
    }
    EXPECT_TRUE(tempFilesIn(dir.path).empty());
  }
}

// No room for the backup on a small disk (a tmpfs; needs the right to mount).
TEST_F(SaveWriteTest, NoRoomForTheBackup) {
  const fs::path disk = dir.path / "disk";
  fs::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  path = disk / "Save1.rxdata";
  Bytes original = saveWithField({0x69});
  original.resize(160 << 10, 0x5A);  // the save fits; a second copy does not
  load(original);
  save("200");
  expectRefused(backupFailed());
  EXPECT_EQ(readFile(path), original);
  EXPECT_FALSE(fs::exists(backupPath()));
  closeSave(state, view);
}
#endif

}  // namespace
