// Opening a save: the money field in each of its forms, and the refusals.
#include <gtest/gtest.h>

#include "text/codec.h"
#include "marshal/marshal_integer.h"
#include "files/file_methods.h"
#include "session/money_field.h"
#include "session/save_open.h"
#include "recording_view.h"
#include "stand_in_virtual_store.h"
#include "save_fixtures.h"
#include "test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "unprivileged.h"
#endif

namespace {

// One row of the opening table: the bytes written as the save and what the edit box and the
// message list must hold after opening them.
struct OpenCase {
  // Label handed to SCOPED_TRACE, so a failing expectation names its row.
  const char* what;
  // The whole file as written to disk before the open. An empty value makes an empty file.
  Bytes content;
  Text money;         // in the edit box afterwards
  Text message;       // empty when accepted
};

// Each test gets a fresh temporary folder, with the save path inside it. The recorder stands in
// for the window, so what the code under test shows and asks for lands in its fields.
struct SaveOpenTest : ::testing::Test {
  TempDir dir;
  fs::path path = dir.path / "Save1.rxdata";
  SaveEditorState state;
  RecordingView recorder;
  // Built from recorder, which is declared just before it; members are constructed in declaration
  // order, so recorder already exists here.
  EditorView view = recorder.view();

  // Writes the bytes first, then sets the path the open dialog will answer with, so onOpenSave
  // reads exactly these bytes.
  void open(const Bytes& content) {
    writeFile(path, content);
    recorder.pathToChoose = pathText(path);
    onOpenSave(state, view);
  }
  // Closes whatever save a test left open. Closing with none open is allowed, as
  // CloseWithoutSaveOnlyDisablesTheButton shows.
  void TearDown() override { closeSave(state, view); }
};

TEST_F(SaveOpenTest, FieldFormsAndRefusals) {
  // In Ruby's Marshal, a lone byte b from 5 to 127 is b-5: 0x69 gives 100, 0x7A gives 117 and 0x7F
  // gives 122. A header of 1 to 4 counts the little-endian bytes that follow: 04 FF E0 F5 05 is
  // 0x05F5E0FF, which is 99999999. Amounts that read as negative are refused as unrecognised
  // values. A bad structure is refused as an unrecognised save, and a file cut short as a damaged
  // save.
  const OpenCase cases[] = {
      {"short form 0x69", saveWithField({0x69}), "100", ""},
      {"header 0", saveWithField({0x00}), "0", ""},
      {"one byte", saveWithField({0x01, 0xC8}), "200", ""},
      {"two bytes", saveWithField({0x02, 0x2C, 0x01}), "300", ""},
      {"three bytes", saveWithField({0x03, 0x70, 0x11, 0x01}), "70000", ""},
      {"four bytes", saveWithField({0x04, 0xFF, 0xE0, 0xF5, 0x05}), "99999999", ""},
      {"short form 122", saveWithField({0x7A}), "117", ""},
      {"short form 5", saveWithField({0x05}), "0", ""},
      {"negative amount", saveWithField({0x04, 0xFF, 0xFF, 0xFF, 0xFF}), "", MESSAGE_UNRECOGNISED_VALUE},
      {"short form 7B is 118", saveWithField({0x7B}), "118", ""},
      {"short form 7F is 122", saveWithField({0x7F}), "122", ""},
      {"short form 80 is -123", saveWithField({0x80}), "", MESSAGE_UNRECOGNISED_VALUE},
      {"short form FB is -1", saveWithField({0xFB}), "", MESSAGE_UNRECOGNISED_VALUE},
      {"header FF, one byte: -1", saveWithField({0xFF, 0xFF}), "", MESSAGE_UNRECOGNISED_VALUE},
      {"the game's signature after the money", gameSave({partyDump({0x02, 0x10, 0x27}), charactersDump()}), "10000", ""},
      {"a Game_System's own @gold before the party's",
       gameSave({charactersDump(), systemDumpWithGold(), partyDump({0x01, 0x09})}),
       "9", ""},
      {"an actor's @gold first: the party's is a symbol link",
       gameSave({charactersDump(), partyDumpAfterActorGold({0x01, 0x09})}),
       "9", ""},
      {"goldi inside a text before the party",
       gameSave({charactersDump(), joinBytes({{0x04, 0x08, '"', 0x0F}, MONEY_BYTES, {0x01, 0x07}}), partyDump({0x01, 0x09})}),
       "9", ""},
      {"the party's @gold twice: the last, which Ruby keeps",
       gameSave({charactersDump(), joinBytes({{0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'P', 'a', 'r', 't', 'y', 0x07},
                                              MONEY_BYTES, {0x01, 0x07, ';', 0x06, 'i', 0x01, 0x09}})}),
       "9", ""},
      {"the party's @gold wrapped in 'I'",
       gameSave({charactersDump(), {0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'P', 'a', 'r', 't', 'y', 0x06,
                                    ':', 0x0A, '@', 'g', 'o', 'l', 'd', 'I', 'i', 0x02, 0x2C, 0x01, 0x00}}),
       "", MESSAGE_UNRECOGNISED_SAVE},
      {"two Game_Party dumps", joinBytes({saveWithField({0x69}), partyDump({0x01, 0x09})}), "", MESSAGE_UNRECOGNISED_SAVE},
      {"bytes after the dumps that are no dump", joinBytes({saveWithField({0x69}), {'x', 0x04, 0x07, 0xFF}}), "100",
       ""},
      {"the file ends after the money's 'i'",
       joinBytes({charactersDump(), firstBytes(partyDump({}), partyDump({}).size() - 10)}), "", MESSAGE_SAVE_DAMAGED},
      {"value bytes cut by the end",
       joinBytes({charactersDump(), firstBytes(partyDump({0x04, 0x10, 0x27, 0, 0}), partyDump({0x04, 0x10, 0x27, 0, 0}).size() - 12)}),
       "", MESSAGE_SAVE_DAMAGED},
      {"eleven of the twelve dumps the game reads", firstBytes(saveWithField({0x69}), saveWithField({0x69}).size() - 3), "",
       MESSAGE_SAVE_DAMAGED},
      // The party's @steps read as the dump's last value: the party ends, and
      // ":\x0B@steps..." after it begins no dump where the game reads one more.
      {"a dump that ends before its last value",
       gameSave({charactersDump(), [] { Bytes p = partyDump({0x69}); p[15] = 0x06; return p; }()}), "",
       MESSAGE_SAVE_DAMAGED},
      {"a dump that begins and breaks off", joinBytes({saveWithField({0x69}), {0x04, 0x08, '['}}), "",
       MESSAGE_SAVE_DAMAGED},
      {"empty file", {}, "", MESSAGE_UNRECOGNISED_SAVE},
      {"no Marshal dump", joinBytes({{'x'}, saveWithField({0x69})}), "", MESSAGE_UNRECOGNISED_SAVE},
      {"no @gold in the party", saveWithField({0x69}, true, false), "", MESSAGE_UNRECOGNISED_SAVE},
      {"no game signature", saveWithField({0x69}, false, true), "", MESSAGE_UNRECOGNISED_SAVE},
      {"@gold that is no integer",
       gameSave({charactersDump(), {0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'P', 'a', 'r', 't', 'y', 0x06,
                                    ':', 0x0A, '@', 'g', 'o', 'l', 'd', '"', 0x08, '1', '0', '0'}}),
       "", MESSAGE_UNRECOGNISED_SAVE},
      {"the party is no Game_Party", gameSave({charactersDump(), joinBytes({{0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_',
                                                                               'T', 'r', 'o', 'o', 'p', 0x06},
                                                                              MONEY_BYTES, {0x01, 0x07}})}),
       "", MESSAGE_UNRECOGNISED_SAVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh recorder per row, so the messages and the edit box text of the row before cannot
    // satisfy this row's expectations.
    recorder = RecordingView{};
    open(c.content);
    const bool accepted = c.message.empty();
    EXPECT_EQ(recorder.moneyText, c.money);
    // Only an accepted row may leave a save file held in the state.
    EXPECT_EQ(static_cast<bool>(state.stored.saveFile), accepted);
    EXPECT_EQ(recorder.saveEnabled, accepted);  // a refused save leaves nothing to save
    if (accepted) {
      EXPECT_TRUE(recorder.messages.empty());
    } else {
      // A refusal shows exactly one message, with the error icon.
      EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{c.message, MessageIcon::Error}}));
    }
    // The file is compared after opening, for refused rows as well as accepted ones.
    EXPECT_EQ(readFile(path), c.content);  // opening never changes a byte
    // Closed inside the loop, so each row opens with no save held from the row before.
    closeSave(state, view);
  }
}

// The party as the game wrote it, odd ones too: members that are links to
// an actor read before, a name that links to another's, a nil; each in order.
TEST_F(SaveOpenTest, PartyMembersAsRubyWouldReadThem) {
  // Object links count the party as 0 and the @actors array as 1. 'i' 0x06 is level 1 and 'i' 0x07
  // is level 2; MONEY_BYTES followed by 01 09 is the money 9.
  const Bytes party = joinBytes({
      {0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'P', 'a', 'r', 't', 'y', 0x07},
      {':', 0x0C, '@', 'a', 'c', 't', 'o', 'r', 's', '[', 0x09},
      // object 2, its name object 3; symbols 2 (Game_Actor), 3 (@name), 4 (@level)
      {'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'A', 'c', 't', 'o', 'r', 0x07,
       ':', 0x0A, '@', 'n', 'a', 'm', 'e', '"', 0x08, 'A', 'n', 'n', ':', 0x0B, '@', 'l', 'e', 'v', 'e', 'l', 'i', 0x06},
      {'0'},
      {'@', 0x07},
      {'o', ';', 0x07, 0x07, ';', 0x08, '@', 0x08, ';', 0x09, 'i', 0x07},
      MONEY_BYTES, {0x01, 0x09}});
  open(gameSave({charactersDump(), party}));
  ASSERT_TRUE(state.stored.saveFile);
  ASSERT_TRUE(state.summary.party);
  // Four members in dump order: Ann at level 1; nil, read as a default member; a link back to
  // object 2, so Ann at level 1 again; and a new actor whose name links to object 3, "Ann", at
  // level 2.
  const std::vector<PartyMember> expected{{"Ann", 1}, {}, {"Ann", 1}, {"Ann", 2}};
  ASSERT_EQ(state.summary.party->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*state.summary.party)[i].name, expected[i].name) << i;
    EXPECT_EQ((*state.summary.party)[i].level, expected[i].level) << i;
  }
  EXPECT_EQ(recorder.moneyText, "9");
}

TEST_F(SaveOpenTest, RecordsWhereTheFieldLies) {
  const Bytes content = saveWithField({0x02, 0x2C, 0x01});
  open(content);
  ASSERT_TRUE(state.stored.saveFile);
  const auto goldAt =
      std::search(content.begin(), content.end(), MONEY_BYTES.begin(), MONEY_BYTES.end()) - content.begin() + 3;
  // The field: its 'i', the header byte 02, two value bytes.
  const SaveField* gold = moneyField(state);
  ASSERT_NE(gold, nullptr);
  // The check on the next lines that content[at + 1] is the header 02 pins at to the field's own
  // 'i', four bytes past goldAt.
  EXPECT_EQ(gold->at, goldAt + 4);
  EXPECT_EQ(gold->extent, 4);
  EXPECT_EQ(content[static_cast<std::size_t>(gold->at + 1)], 2);
  // 02 2C 01 reads as 0x012C, which is 300.
  EXPECT_EQ(gold->value.integer, 300);
  EXPECT_EQ(state.stored.savePath, pathText(path));
}

// The edit box is made to give back "-3" whatever it was set to. The save's own field reads 100,
// yet the open is refused as an unrecognised value.
TEST_F(SaveOpenTest, AcceptsOnTheAmountReadBackFromTheEditBox) {
  // A front end whose edit box would not hold what it was given: the load
  // goes by what the box holds.
  view.moneyText = [] { return Text("-3"); };
  open(saveWithField({0x69}));
  EXPECT_FALSE(state.stored.saveFile);
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_UNRECOGNISED_VALUE, MessageIcon::Error}}));
}

TEST_F(SaveOpenTest, MissingFileIsRefusedAndKeepsThePath) {
  // A path that has no file behind it.
  recorder.pathToChoose = pathText(dir.path / "gone.rxdata");
  onOpenSave(state, view);
  EXPECT_FALSE(state.stored.saveFile);
  // The chosen path is recorded even though the open fails.
  EXPECT_EQ(state.stored.savePath, pathText(dir.path / "gone.rxdata"));
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_UNRECOGNISED_SAVE, MessageIcon::Error}}));
  EXPECT_FALSE(recorder.saveEnabled);
}

// 1 << 31 is 2147483648 bytes. Resizing keeps the save's bytes at the front and fills the rest
// with zeros, so the size is what the refusal rests on.
TEST_F(SaveOpenTest, FileOf2GiBIsRefusedLikeAnyUnrecognisedSave) {
  writeFile(path, saveWithField({0x69}));
  std::error_code error;
  fs::resize_file(path, std::uintmax_t{1} << 31, error);
  // Skipped where the file system cannot hold a file of that size.
  if (error) GTEST_SKIP() << "cannot make a 2 GiB file here: " << error.message();
  recorder.pathToChoose = pathText(path);
  onOpenSave(state, view);
  EXPECT_FALSE(state.stored.saveFile);
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_UNRECOGNISED_SAVE, MessageIcon::Error}}));
}

// 取消 in the open dialog changes nothing: the save open stays, with the
// amount typed in its box.
TEST_F(SaveOpenTest, CancelLeavesTheOpenSave) {
  open(saveWithField({0x69}));
  ASSERT_TRUE(state.stored.saveFile);
  // Stands for a change the player typed after the save was opened.
  recorder.moneyText = "777";
  // With no path to choose, the dialog answers as if cancelled.
  recorder.pathToChoose.reset();
  onOpenSave(state, view);
  EXPECT_TRUE(state.stored.saveFile);
  EXPECT_EQ(recorder.moneyText, "777");
  EXPECT_TRUE(recorder.saveEnabled);
  EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(SaveOpenTest, CloseWithoutSaveOnlyDisablesTheButton) {
  // Text and button state set by hand, with no save ever opened.
  recorder.moneyText = "123";
  recorder.saveEnabled = true;
  closeSave(state, view);
  EXPECT_FALSE(recorder.saveEnabled);
  EXPECT_EQ(recorder.moneyText, "123");
}

TEST_F(SaveOpenTest, FindBytesAndReadFieldValue) {
  const Bytes data{0x00, 0xAB, 0xCD, 0xAB, 0xCD};
  const Bytes pattern{0xAB, 0xCD};
  // Results count from 1: the first AB CD starts at byte 2. A start of 0 acts like 1, and a start
  // of 3 finds the second match at 4.
  EXPECT_EQ(findBytes(data, pattern, 1), 2);  // 1-based
  EXPECT_EQ(findBytes(data, pattern, 0), 2);
  EXPECT_EQ(findBytes(data, pattern, 3), 4);
  // Not found, an empty pattern and empty data each give a value below 1.
  EXPECT_LT(findBytes(data, pattern, 5), 1);
  EXPECT_LT(findBytes(data, Bytes{}, 1), 1);
  EXPECT_LT(findBytes(Bytes{}, Bytes{0xAB}, 1), 1);

  // A field's header counts its little-endian value bytes: 02 AB CD is CD AB.
  const Bytes field{0x02, 0xAB, 0xCD};
  const std::optional<MarshalLong> value = decodeMarshalLong(field, 0);
  ASSERT_TRUE(value);
  // 0xCD * 256 + 0xAB = 52480 + 171 = 52651.
  EXPECT_EQ(value->value, 52651);
  EXPECT_FALSE(decodeMarshalLong(Bytes{0x04, 0xCD}, 0));  // only CD is there
  // Offset 3 is the field's size, so no header byte is left to read.
  EXPECT_FALSE(decodeMarshalLong(field, 3));              // at the end
}

TEST_F(SaveOpenTest, OpensTheSaveTheGameUsesInTheVirtualStore) {
  const fs::path game = dir.path / "Program Files (x86)";
  const fs::path store = dir.path / "VirtualStore" / "Program Files (x86)";
  StandInVirtualStore standIn(game, store);
  // A non-ASCII folder name, which the expected paths must carry through pathText unchanged.
  const fs::path relative = fs::path(u8"星砂奇谭") / "Save" / "Save1.rxdata";
  const Bytes old = saveWithField({0x69});
  const Bytes current = saveWithField({0x02, 0x2C, 0x01});

  // The notice expected when the store's copy is opened instead: the fixed text followed by the
  // copy's path.
  const Text opened = MESSAGE_OPENED_STORE_COPY + pathText(store / relative);
  enum Copy { NONE, OLDER, SAME_TIME, NEWER };  // the store's copy, against the original's last write
  const struct {
    const char* what;
    Copy copy;
    FileErrorKind gameFolderFails;
    bool opensTheStore;       // the copy there is the save afterwards
    Text money;
    Text message;
  } cases[] = {
      {"a newer copy in the store", NEWER, FileErrorKind::None, true, "300", opened},
      {"a copy written at the same time: the copy", SAME_TIME, FileErrorKind::None, true, "300", opened},
      {"a newer copy, the game folder denied", NEWER, FileErrorKind::AccessDenied, true, "300", opened},
      {"the original written later (the game as administrator)", OLDER, FileErrorKind::None, false, "100", ""},
      {"no copy, the game folder writable", NONE, FileErrorKind::None, false, "100", ""},
      {"no copy, the game folder denied: no copy made by opening", NONE, FileErrorKind::AccessDenied, false, "100", ""},
      {"no copy, the save in use: not copied", NONE, FileErrorKind::InUse, false, "", MESSAGE_SAVE_NOT_WRITABLE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the store's copy from the row before, so rows with no copy start without one.
    fs::remove_all(dir.path / "VirtualStore");
    fs::create_directories((game / relative).parent_path());
    writeFile(game / relative, old);
    if (c.copy != NONE) {
      fs::create_directories((store / relative).parent_path());
      writeFile(store / relative, current);
      // Both set through the same call, so that both have its precision.
      const auto originalTime = fs::last_write_time(game / relative) - std::chrono::hours(2);
      fs::last_write_time(game / relative, originalTime);
      fs::last_write_time(store / relative, c.copy == SAME_TIME ? originalTime
                                            : c.copy == NEWER  ? originalTime + std::chrono::hours(1)
                                                               : originalTime - std::chrono::hours(1));
    }
    // A class-wide setting, so every row sets it rather than inherit the row before's.
    StandInVirtualStore::gameFolderFails = c.gameFolderFails;
    recorder = RecordingView{};
    recorder.pathToChoose = pathText(game / relative);
    onOpenSave(state, view);
    EXPECT_EQ(recorder.moneyText, c.money);
    // Only the first message is compared; an empty text stands for no message.
    EXPECT_EQ(recorder.messages.empty() ? Text() : recorder.messages[0].text, c.message);
    EXPECT_EQ(state.stored.savePath, pathText((c.opensTheStore ? store : game) / relative));
    // The store holds a copy afterwards only where the row wrote one. Opening makes none, even
    // with the game folder denied.
    EXPECT_EQ(fs::exists(store / relative), c.copy != NONE);
    EXPECT_EQ(readFile(game / relative), old);  // opening never changes a file
    closeSave(state, view);
  }
}

// A save held by another program without sharing is named as such.
#ifdef _WIN32
TEST_F(SaveOpenTest, SaveHeldWithoutSharingIsNamed) {
  writeFile(path, saveWithField({0x69}));
  // A share mode of 0 lets no other handle open the file while this one is held.
  HANDLE held = CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  recorder.pathToChoose = pathText(path);
  onOpenSave(state, view);
  // Closed before the expectations, so a failing check cannot leave the file held for the rest of
  // the test.
  CloseHandle(held);
  EXPECT_FALSE(state.stored.saveFile);
  // Being held counts as not writable, not as an unrecognised save.
  EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_SAVE_NOT_WRITABLE, MessageIcon::Error}}));
  EXPECT_FALSE(recorder.saveEnabled);
}
#else
// Opening asks only to read: a save that this user may not write opens and
// shows its money, and a change to it is refused, nothing written.
TEST_F(SaveOpenTest, ReadOnlySaveOpensAndRefusesAChange) {
  const Bytes original = saveWithField({0x69});
  writeFile(path, original);
  // Read permission only, for the owner, the group and others alike.
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  giveToUnprivileged(path);
  // Adds the execute bit for others on the folder, so a user other than its owner can reach the
  // save inside it.
  fs::permissions(dir.path, fs::perms::others_exec, fs::perm_options::add);
  inUnprivilegedChild([&] {
    recorder.pathToChoose = pathText(path);
    onOpenSave(state, view);
    EXPECT_TRUE(state.stored.saveFile);
    EXPECT_EQ(recorder.moneyText, "100");
    EXPECT_TRUE(recorder.messages.empty());
    // A new amount typed into the box; saving it must be refused because the file may not be
    // written.
    recorder.moneyText = "200";
    onSaveChanges(state, view);
    EXPECT_TRUE(state.stored.saveFile);  // refused, not closed
    EXPECT_EQ(recorder.messages, (std::vector<ShownMessage>{{MESSAGE_SAVE_NOT_WRITABLE, MessageIcon::Error}}));
  });
  // Checked outside the child: the refused change left every byte as it was.
  EXPECT_EQ(readFile(path), original);
  // The folder holds only the save, so no backup or temporary file was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}
#endif

}  // namespace
