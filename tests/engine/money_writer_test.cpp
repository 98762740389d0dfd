// Saving a new amount: the field in each form, the refusals, the backup, and
// failures that must leave the save exactly as it was.
#include <gtest/gtest.h>

#include "clock.h"
#include "faulty_methods.h"
#include "money_reader.h"
#include "money_writer.h"
#include "recording_view.h"
#include "save_fixtures.h"
#include "test_files.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

namespace {

// The day number the writer is given through setDayOfMonthSource; the backup's name ends in it, so
// a test that changes it makes the next save take a new backup name.
std::int32_t today = 9;
std::int32_t testDay() { return today; }

// Each test gets its own temporary folder holding Save1.rxdata; the RecordingView keeps every
// message shown and the text of the money field and save button that the handlers read and set.
struct MoneyWriterTest : ::testing::Test {
  TempDir dir;
  fs::path path = dir.path / "Save1.rxdata";
  SaveEditorState state;
  RecordingView recorder;
  EditorView view = recorder.view();

  // The day goes back to 9 before each test because a test may move it on, and the source is set
  // before any save so that the writer's backup name matches backupPath().
  void SetUp() override {
    today = 9;
    setDayOfMonthSource(testDay);
  }
  // The save is closed while the test's day source is still set, and only then is the source
  // cleared.
  void TearDown() override {
    closeSave(state, view);
    setDayOfMonthSource(nullptr);
  }

  // Writes the bytes, answers the open dialog with the save's path and opens it; the messages of
  // the open are dropped so that a test checks only what the save shows.
  void load(const Bytes& content) {
    writeFile(path, content);
    recorder.pathToChoose = pathText(path);
    onOpenSave(state, view);
    ASSERT_TRUE(state.saveFile);
    recorder.messages.clear();
  }
  void save(const Text& amount) {
    recorder.moneyText = amount;
    onSaveChanges(state, view);
  }
  // With today at 9 this is "Save1.rxdata.BAK9"; the path is copied first because concat changes
  // the path it is called on.
  fs::path backupPath() const { return fs::path(path).concat(".BAK" + std::to_string(today)); }
  ShownMessage backupNotice() const {
    return {"存档已自动备份为\r\n" + pathText(backupPath()) + "\r\n如果修改后存档无法读取请自行手动还原！",
            MessageIcon::Information};
  }
};

TEST_F(MoneyWriterTest, WritesEachFieldForm) {
  // Field bytes before, the typed amount and the field bytes expected after, in Marshal's integer
  // form: 40000 is 0x9C40, written as header 02 and then 40 9C, low byte first; 99999999 is
  // 0x05F5E0FF, so 04 FF E0 F5 05; 200 does not fit the one-byte short form, so 0x69 becomes 01
  // C8; "12abc" keeps the number 12 (0x0C).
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
      {"text after the number", {0x01, 0x01}, "12abc", {0x01, 0x0C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a new recorder and no backup, so its one save must make the backup and
    // show the notice.
    recorder = RecordingView{};
    fs::remove(backupPath());
    const Bytes original = saveWithField(c.before);
    load(original);
    save(c.amount);
    EXPECT_EQ(readFile(path), saveWithField(c.after));
    EXPECT_TRUE(state.saveFile);
    EXPECT_TRUE(recorder.saveEnabled);
    // The header byte kept in the state follows the field's new length, so the next save starts
    // from the new form.
    EXPECT_EQ(state.headerByte, c.after[0]);
    EXPECT_EQ(recorder.moneyText, c.amount);
    EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});  // once, also on three steps
    // The backup holds the save as it was before the change.
    EXPECT_EQ(readFile(backupPath()), original);
    closeSave(state, view);
  }
}

TEST_F(MoneyWriterTest, TwoSavesInARowWithoutReloading) {
  load(saveWithField({0x02, 0x2C, 0x01}));
  save("70000");
  // 70000 is 0x011170, which needs three bytes, so the field grows by one.
  EXPECT_EQ(readFile(path), saveWithField({0x03, 0x70, 0x11, 0x01}));
  save("300");
  EXPECT_EQ(readFile(path), saveWithField({0x02, 0x2C, 0x01}));
  // Saving the same amount again writes the same bytes.
  save("300");
  EXPECT_EQ(readFile(path), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});  // no second notice that day
  // The day-9 backup already exists, so it keeps the save from before the first change.
  EXPECT_EQ(readFile(backupPath()), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_TRUE(recorder.saveEnabled);

  // A new day number: the next save makes its own backup of the save as it is then.
  today = 10;
  // On day 10 the backup name is .BAK10; it takes the bytes from before this save, which are those
  // of the "300" save.
  save("5");
  EXPECT_EQ(recorder.messages.back(), backupNotice());
  EXPECT_EQ(readFile(backupPath()), saveWithField({0x02, 0x2C, 0x01}));
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0x05}));
}

TEST_F(MoneyWriterTest, RefusedAmountsTouchNothing) {
  // Above the largest amount, empty, negative, and too large for 32 bits either way.
  for (const Text amount : {"100000000", "", "-1", "99999999999", "-99999999999"}) {
    SCOPED_TRACE("amount '" + amount + "'");
    recorder = RecordingView{};
    const Bytes original = saveWithField({0x69});
    load(original);
    save(amount);
    EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_AMOUNT_REFUSED, MessageIcon::Error}}));
    // A refused amount closes the save and empties the field, without writing a byte or making a
    // backup.
    EXPECT_FALSE(state.saveFile);
    EXPECT_EQ(recorder.moneyText, "");
    EXPECT_TRUE(recorder.saveEnabled);
    EXPECT_EQ(readFile(path), original);
    EXPECT_FALSE(fs::exists(backupPath()));
  }
}

TEST_F(MoneyWriterTest, NoSaveOpen) {
  recorder.moneyText = "100";
  onSaveChanges(state, view);  // never loaded
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_AMOUNT_REFUSED, MessageIcon::Error}}));
  EXPECT_TRUE(recorder.saveEnabled);

  // After a cancelled open dialog, too.
  recorder = RecordingView{};
  // No path chosen: the open dialog is cancelled and no save is open.
  recorder.pathToChoose.reset();
  onOpenSave(state, view);
  save("100");
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_AMOUNT_REFUSED, MessageIcon::Error}}));
  EXPECT_TRUE(recorder.saveEnabled);
}

TEST_F(MoneyWriterTest, ExistingBackupIsLeftAlone) {
  // A backup already under today's name is kept as it is, and with no notice.
  const Bytes older{'o', 'l', 'd'};
  writeFile(backupPath(), older);  // e.g. from the same day number last month
  load(saveWithField({0x69}));
  save("200");
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_EQ(readFile(backupPath()), older);
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0xC8}));
}

TEST_F(MoneyWriterTest, FailedBackupCopyIsNotRetriedOnAHalfWrittenSave) {
  const Bytes original = saveWithField({0x69});
  load(original);
  {
    FaultInjection fault(FAULT_COPY, 1);
    save("200");  // delete, insert, insert: only the first may copy
    // The count shows that the copy was tried once, on the first of the three steps.
    EXPECT_EQ(FaultInjection::calls(), 1);
  }
  // The new amount is written even though the backup copy failed.
  EXPECT_EQ(readFile(path), saveWithField({0x01, 0xC8}));
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_FALSE(fs::exists(backupPath()));

  // The next save tries again, and backs up the save as it then is.
  save("300");
  // The next save makes the backup again, so it holds the result of the earlier save, 01 C8.
  EXPECT_EQ(recorder.messages, std::vector<ShownMessage>{backupNotice()});
  EXPECT_EQ(readFile(backupPath()), saveWithField({0x01, 0xC8}));
}

// Every read, write, size or truncate call of a save fails in turn: each
// failure leaves the file byte-for-byte as it was, says so and closes the save.
TEST_F(MoneyWriterTest, AnyFailingCallLeavesTheSaveAsItWas) {
  // The byte pattern also mixes in i >> 12, so a block that a grow or shrink moved to the wrong
  // place would not match the original by chance.
  Bytes tail(3 << 20);  // larger than the block insert and delete move at a time
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
  const struct { const char* what; Bytes before; Text amount; } cases[] = {
      {"same size", {0x02, 0x2C, 0x01}, "40000"},
      {"grows", {0x69}, "200"},
      {"shrinks", {0x03, 0x70, 0x11, 0x01}, "300"},
  };
  for (const auto& c : cases) {
    const Bytes original = joinBytes({saveWithField(c.before), tail});
    int failures = 0;
    // Call n fails on each pass; the loop ends once n goes past the number of calls a save makes
    // and nothing fails.
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(c.what) + ", failing call " + std::to_string(n));
      recorder = RecordingView{};
      fs::remove(backupPath());
      load(original);
      bool failed = false;
      {
        FaultInjection fault(FAULT_ANY, n);
        save(c.amount);
        // Read inside the block, while the fault is still in place.
        failed = FaultInjection::failed();
      }
      // Nothing failed: the save went through whole, and the test of this form is over.
      if (!failed) {
        EXPECT_TRUE(state.saveFile);
        EXPECT_NE(readFile(path), original);
        closeSave(state, view);
        break;
      }
      ++failures;
      // Whichever call failed, the save holds exactly its old bytes.
      EXPECT_TRUE(readFile(path) == original);
      ASSERT_FALSE(recorder.messages.empty());
      EXPECT_EQ(recorder.messages.back(), (ShownMessage{MESSAGE_WRITE_FAILED, MessageIcon::Error}));
      EXPECT_FALSE(state.saveFile);
      EXPECT_EQ(recorder.moneyText, "");
      EXPECT_TRUE(recorder.saveEnabled);
      // A backup made before the failing call holds the untouched save.
      if (fs::exists(backupPath())) {
        EXPECT_TRUE(readFile(backupPath()) == original);
      }
    }
    // At least three distinct calls of each form must be able to fail.
    EXPECT_GE(failures, 3) << c.what;
  }
}

#ifndef _WIN32
// A real failure of the OS: the file may not grow past its size (EFBIG).
TEST_F(MoneyWriterTest, FileSizeLimitLeavesTheSaveAsItWas) {
  const Bytes original = saveWithField({0x69});
  load(original);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limited = old;
  // The limit is the file's present size, so the save that grows the field by one byte is stopped
  // by the system.
  limited.rlim_cur = original.size();
  // Ignoring SIGXFSZ makes the system fail the write with EFBIG instead of ending the test
  // process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  save("200");
  // Limit and handler are put back before the checks, which read and write files.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(readFile(path), original);
  EXPECT_EQ(recorder.messages.back(), (ShownMessage{MESSAGE_WRITE_FAILED, MessageIcon::Error}));
  EXPECT_FALSE(state.saveFile);
}
#endif

// Each low-level write step given NO_SAVE_FILE gives false and shows nothing.
TEST_F(MoneyWriterTest, WriteOperationsWithoutAFile) {
  Text offset = "0x10";
  EXPECT_FALSE(overwriteFieldBytes(state, view, NO_SAVE_FILE, offset, "1", 1));
  EXPECT_FALSE(deleteFieldBytes(state, view, NO_SAVE_FILE, offset, 1));
  EXPECT_FALSE(insertFieldBytes(state, view, NO_SAVE_FILE, offset, "1", 1));
  EXPECT_FALSE(backupSaveOnce(state, view, NO_SAVE_FILE));
  EXPECT_TRUE(recorder.messages.empty());
}

}  // namespace
