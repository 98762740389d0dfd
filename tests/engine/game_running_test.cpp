// The game of a save is a program running from the save's own folder: the
// file layer's look at the running programs, and the open and save commands
// that note it for the front ends.
#include <gtest/gtest.h>

#include <functional>

#include "base/clock.h"
#include "files/save_file.h"
#include "store/game_running.h"
#include "session/money_field.h"
#include "session/save_open.h"
#include "store/save_write.h"
#include "recording_view.h"
#include "save_fixtures.h"
#include "stand_in_game.h"
#include "stand_in_virtual_store.h"
#include "test_files.h"

namespace {

// A program just started may not be seen at once: polls for up to 30 s.
bool becomes(const std::function<bool()>& holds) {
  const std::int64_t deadline = elapsedMilliseconds() + 30000;
  while (!holds()) {
    if (elapsedMilliseconds() > deadline) return false;
    pauseMilliseconds(20);
  }
  return true;
}

struct GameRunningTest : ::testing::Test {
  TempDir dir;
  fs::path folder = dir.path / fs::path(u8"星砂奇谭");
  fs::path save = folder / "Save1.rxdata";
  SaveEditorState state;
  RecordingView recorder;
  EditorView view = recorder.view();

  void SetUp() override {
    fs::create_directories(folder / "Data");
    writeFile(save, saveWithField({0x02, 0x2C, 0x01}));
  }
  void TearDown() override { closeSave(state, view); }

  void open(const fs::path& path) {
    recorder.pathToChoose = pathText(path);
    onOpenSave(state, view);
  }
  void saveAmount(const Text& amount) {
    recorder.moneyText = amount;
    onSaveChanges(state, view);
  }
};

TEST_F(GameRunningTest, AProgramRunningFromTheFolderItself) {
  EXPECT_FALSE(programRunningIn(pathText(folder)));
  StandInGame game(folder);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(becomes([&] { return programRunningIn(pathText(folder)); }));
  const struct {
    const char* what;
    fs::path folder;
    bool running;
  } cases[] = {
      {"the game's folder", folder, true},
      {"spelled with a separator at its end", folder / "", true},
      {"spelled through a folder inside it", folder / "Data" / "..", true},
      {"a folder inside it", folder / "Data", false},
      {"the folder that holds it", dir.path, false},
      {"a folder that is not there", dir.path / "gone", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(programRunningIn(pathText(c.folder)), c.running);
  }
  EXPECT_TRUE(gameRunningFor(pathText(save)));
  game.end();
  EXPECT_FALSE(programRunningIn(pathText(folder)));
  EXPECT_FALSE(gameRunningFor(pathText(save)));
}

// Noted when the save is opened and when it is written, never in between,
// and never shown as a message: the front ends show it where they choose.
TEST_F(GameRunningTest, OpenAndSaveNoteItForTheFrontEnds) {
  open(save);
  ASSERT_TRUE(state.stored.saveFile);
  EXPECT_FALSE(state.gameRunning);
  EXPECT_EQ(gameRunningNotice(state), "");
  EXPECT_FALSE(state.savedSinceOpen);

  StandInGame game(folder);
  ASSERT_TRUE(becomes([&] { return gameRunningFor(pathText(save)); }));
  EXPECT_EQ(gameRunningNotice(state), "");
  saveAmount("400");
  EXPECT_TRUE(state.savedSinceOpen);
  EXPECT_TRUE(state.gameRunning);
  EXPECT_EQ(gameRunningNotice(state), MESSAGE_GAME_RUNNING);
  ASSERT_EQ(recorder.messages.size(), 1u);  // the backup notice alone
  EXPECT_EQ(recorder.messages[0].icon, MessageIcon::Information);

  open(save);
  EXPECT_TRUE(state.gameRunning);
  EXPECT_FALSE(state.savedSinceOpen);
  closeSave(state, view);
  EXPECT_FALSE(state.gameRunning);
  EXPECT_EQ(gameRunningNotice(state), "");

  open(save);
  game.end();
  saveAmount("500");
  EXPECT_TRUE(state.savedSinceOpen);
  EXPECT_FALSE(state.gameRunning);
  EXPECT_EQ(gameRunningNotice(state), "");
  EXPECT_EQ(recorder.messages.size(), 1u);  // the day's backup was made before
}

// A save under Program Files is opened from its VirtualStore copy; the game
// is the program in the original's folder, the one the player named.
TEST_F(GameRunningTest, TheOriginalsFolderForAVirtualStoreCopy) {
  const fs::path store = dir.path / "VirtualStore";
  StandInVirtualStore standIn(dir.path, store);
  const fs::path copy = store / folder.filename() / save.filename();
  fs::create_directories(copy.parent_path());
  writeFile(copy, saveWithField({0x02, 0x2C, 0x01}));
  fs::last_write_time(save, fs::last_write_time(copy) - std::chrono::hours(1));

  const struct {
    const char* what;
    fs::path gameIn;
    bool running;
  } cases[] = {
      {"the game in the original's folder", folder, true},
      {"a program beside the copy only", copy.parent_path(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandInGame game(c.gameIn);
    ASSERT_TRUE(becomes([&] { return programRunningIn(pathText(c.gameIn)); }));
    open(save);
    ASSERT_EQ(state.stored.savePath, pathText(copy));
    EXPECT_EQ(state.gameRunning, c.running);
    closeSave(state, view);
  }
}

}  // namespace
