// The window of more changes, driven from this process as a player would:
// opened by the main window's button, its rows read across processes and
// held against the engine's, a value set through the value box, the save
// written and judged by Ruby's bytes (tests/fixtures/make_model_saves.rb),
// and the question about changes not yet saved answered each way.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_driver.h"
#include "session/field_edits.h"
#include "resource.h"
#include "save/save_model.h"
#include "test_files.h"
#include "text/wide_text.h"

namespace {

using Rows = std::vector<std::vector<std::wstring>>;

const wchar_t MORE_WINDOW_CLASS[] = L"SaveEditMoreWindow";

std::wstring wide(std::u8string_view text) { return utf8ToWide(text); }

RECT rectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

HWND focusOf(const RunningApp& app) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(app.process.dwThreadId, &info);
  return info.hwndFocus;
}

// Whether the program has a dialog (#32770) at all, shown yet or not.
bool hasDialog(const RunningApp& app) {
  bool found = false;
  EnumThreadWindows(
      app.process.dwThreadId,
      [](HWND w, LPARAM out) {
        wchar_t cls[16] = L"";
        GetClassNameW(w, cls, 16);
        if (std::wstring(cls) != L"#32770") return TRUE;
        *reinterpret_cast<bool*>(out) = true;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The rows the engine gives for the save's tab, as the list shows them.
Rows engineRows(const FieldEdits& edits, FieldTab tab) {
  Rows rows;
  for (const FieldRow& r : fieldRows(edits, tab, "", false)) {
    rows.push_back({utf8ToWide(r.number), utf8ToWide(r.name), (r.changed ? L"*" : L"") + utf8ToWide(r.value)});
    if (!r.follows.empty()) rows.back()[2] += L"（" + utf8ToWide(r.follows) + L"）";
  }
  return rows;
}

// A save Ruby wrote, with the game's data beside it, opened at start.
struct MoreChangesTest : ::testing::Test {
  TempDir dir;
  fs::path folder = dir.path / fs::path(u8"星砂奇谭 存档");
  fs::path save = folder / "Save1.rxdata";
  RunningApp app;
  HWND window = nullptr;  // the window of more changes, once open

  void SetUp() override {
    fs::create_directories(folder / "Data");
    writeFile(save, readFile(saveFixture("model_small.rxdata")));
    for (const auto& entry : fs::directory_iterator(saveFixture("game/Data"))) {
      writeFile(folder / "Data" / entry.path().filename(), readFile(entry.path()));
    }
    app = launchApp(save.wstring());
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return windowText(item(IDC_MONEY_EDIT)) == L"123456"; }));
    ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(item(IDC_MORE_BUTTON)) != 0; }));
  }
  void TearDown() override { closeApp(app); }

  HWND item(int id) const { return GetDlgItem(app.window, id); }
  HWND more(int id) const { return GetDlgItem(window, id); }
  HWND list() const { return more(IDC_MORE_LIST); }

  // Opens the window by the main window's button (or `how` otherwise).
  void openMoreWindow(const std::function<void()>& how = {}) {
    if (how) {
      how();
    } else {
      clickButton(item(IDC_MORE_BUTTON));
    }
    ASSERT_TRUE(waitUntil([&] { return (window = findAppWindow(app, MORE_WINDOW_CLASS)) != nullptr; }));
    SetForegroundWindow(window);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == window && focusOf(app) == list(); }));
  }

  int currentTab() const { return static_cast<int>(SendMessageW(more(IDC_MORE_TABS), TCM_GETCURSEL, 0, 0)); }

  std::vector<std::wstring> row(int index) const {
    const Rows rows = listViewRows(list());
    return index < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(index)] : std::vector<std::wstring>{};
  }

  // Selects `index` and sets it to `value` with 设为.
  void setRow(int index, const wchar_t* value) {
    selectListViewRow(list(), index);
    ASSERT_TRUE(waitUntil([&] { return !windowText(more(IDC_MORE_RANGE)).empty(); }));
    SendMessageW(more(IDC_MORE_VALUE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value));
    clickButton(more(IDC_MORE_SET));
  }

  bool counted(std::u8string_view text) const { return windowText(more(IDC_MORE_COUNT)) == wide(text); }

  bool selected(const std::vector<int>& rows) const { return listViewSelectedRows(list()) == rows; }

  // A real click (or double click) on the middle of `index`'s row.
  void clickRow(int index, int clicks = 1) {
    const RECT r = listViewRowRect(list(), index);
    movePointerTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    for (int i = 0; i < clicks; ++i) {
      leftButton(true);
      leftButton(false);
    }
  }
  void doubleClickRow(int index) { clickRow(index, 2); }

  // Waits for a message box, checks it and closes it with `button`.
  void answerMessage(const std::wstring& text, int button) {
    HWND box = waitForDialog(app);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(messageBoxText(box), text);
    EXPECT_EQ(windowText(box), wide(u8"青柚工坊"));
    clickButton(GetDlgItem(box, button));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
  }

  void answerPendingQuestion(int count, int button) {
    HWND box = waitForDialog(app);
    ASSERT_NE(box, nullptr) << "no question";
    for (int b : {IDYES, IDNO, IDCANCEL}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, b))) << b;
    answerMessage(wide(u8"有 ") + std::to_wstring(count) + wide(u8" 项修改还没有保存，要保存吗？"), button);
  }

  // The tab `tab`, by Ctrl+Tab as a player steps to it.
  void showTab(int tab) {
    while (currentTab() != tab) {
      const int before = currentTab();
      pressKey(VK_TAB, false, true);
      ASSERT_TRUE(waitUntil([&] { return currentTab() != before; }));
    }
  }

  // The row whose name is `name`; -1 for none.
  int rowNamed(std::u8string_view name) const {
    const Rows rows = listViewRows(list());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].size() > 1 && rows[i][1] == wide(name)) return static_cast<int>(i);
    }
    return -1;
  }

  // Selects the row named `name`, and waits for the controls under the list
  // to follow it.
  int selectRowNamed(std::u8string_view name) {
    const int index = rowNamed(name);
    EXPECT_GE(index, 0);
    selectListViewRow(list(), index);
    EXPECT_TRUE(waitUntil([&] { return selected({index}) && !windowText(more(IDC_MORE_RANGE)).empty(); }));
    return index;
  }

  // Picks entry `index` of the choice box, as a click in its list does.
  void pick(int index) {
    HWND box = more(IDC_MORE_CHOICE);
    SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_MORE_CHOICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
  }

  // Saves with 保存修改: the day's backup first, then the count gone.
  void saveChanges() {
    clickButton(more(IDC_MORE_SAVE));
    answerMessage(todaysBackupNotice(save), IDOK);
    ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  }

  // The save's fields as the engine reads them from the file now.
  FieldValue fileValue(const FieldKey& key) const {
    const SaveModel model = readSaveModel(readFile(save));
    const SaveField* field = model.find(key);
    return field != nullptr ? field->value : FieldValue{ValueType::Other, 0, false};
  }
};

// Its caption, controls and texts; every tab's rows as the engine gives
// them for the save; a value set through the value box, one refused in the
// status line, Esc and Ctrl+S; the file then what Ruby writes for the same
// change.
TEST_F(MoreChangesTest, EachTabsRowsThenAValueSetAndSaved) {
  openMoreWindow();
  EXPECT_EQ(windowText(window), wide(u8"更多修改 - Save1.rxdata"));
  EXPECT_EQ(GetWindow(window, GW_OWNER), app.window);
  EXPECT_TRUE(GetWindowLongW(window, GWL_STYLE) & WS_THICKFRAME);  // resizable
  const struct { int id; std::u8string_view text; } texts[] = {
      {IDC_MORE_FILTER_LABEL, u8"筛选："}, {IDC_MORE_HELD_ONLY, u8"只显示拥有的"}, {IDC_MORE_VALUE_LABEL, u8"新的数值："},
      {IDC_MORE_SET, u8"设为"},          {IDC_MORE_SAVE, u8"保存修改"},       {IDC_MORE_DISCARD, u8"放弃修改"},
  };
  for (const auto& t : texts) EXPECT_EQ(windowText(more(t.id)), wide(t.text)) << t.id;
  EXPECT_EQ(SendMessageW(more(IDC_MORE_HELD_ONLY), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(more(IDC_MORE_SAVE)));
  // The label right before the value box, the range in a static of its own after it.
  EXPECT_EQ(GetWindow(more(IDC_MORE_VALUE_LABEL), GW_HWNDNEXT), more(IDC_MORE_VALUE));
  EXPECT_LE(rectOf(more(IDC_MORE_VALUE_LABEL)).right, rectOf(more(IDC_MORE_VALUE)).left);
  EXPECT_GE(rectOf(more(IDC_MORE_RANGE)).left, rectOf(more(IDC_MORE_VALUE)).right);
  EXPECT_EQ(tabTitles(more(IDC_MORE_TABS)), (std::vector<std::wstring>{wide(u8"物品"), wide(u8"武器"), wide(u8"防具"),
                                                                      wide(u8"角色"), wide(u8"开关"), wide(u8"变量"),
                                                                      wide(u8"队伍")}));
  EXPECT_EQ(listViewColumnTitles(list()), (std::vector<std::wstring>{wide(u8"编号"), wide(u8"名称"), wide(u8"数值")}));

  // Each tab once, by Ctrl+Tab, against the engine's rows of the save.
  FieldEdits edits;
  loadFieldEdits(edits, readFile(save), readGameData(pathText(folder)));
  for (int tab = 0; tab < FIELD_TAB_COUNT; ++tab) {
    SCOPED_TRACE(tab);
    if (tab > 0) pressKey(VK_TAB, false, true);
    const Rows expected = engineRows(edits, static_cast<FieldTab>(tab));
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(waitUntil([&] { return currentTab() == tab && listViewRows(list()) == expected; }));
  }
  pressKey(VK_TAB, false, true);  // round to 物品 again
  ASSERT_TRUE(waitUntil([&] { return currentTab() == 0; }));
  ASSERT_TRUE(waitUntil([&] { return row(0) == std::vector<std::wstring>{L"1", wide(u8"回复药"), L"999"}; }));

  // Potion, which the party lacks, set to 5.
  ASSERT_EQ(row(1), (std::vector<std::wstring>{L"2", L"Potion", L"0"}));
  setRow(1, L"5");
  EXPECT_EQ(windowText(more(IDC_MORE_RANGE)), wide(u8"0～9999（默认上限 99）"));
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  EXPECT_EQ(row(1), (std::vector<std::wstring>{L"2", L"Potion", L"*5"}));
  EXPECT_TRUE(IsWindowEnabled(more(IDC_MORE_SAVE)));

  // Enter in the value box sets it too; a value out of range is refused in
  // the status line, without a box.
  const RECT box = rectOf(more(IDC_MORE_VALUE));
  movePointerTo((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  leftButton(true);
  leftButton(false);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == more(IDC_MORE_VALUE); }));
  SendMessageW(more(IDC_MORE_VALUE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"10000"));
  pressKey(VK_RETURN);
  EXPECT_TRUE(waitUntil([&] { return windowText(more(IDC_MORE_STATUS)) == wide(u8"数值超出范围：0～9999（默认上限 99）"); }));
  EXPECT_EQ(findDialog(app), nullptr);
  EXPECT_EQ(row(1)[2], L"*5");
  // Esc there clears the box and closes nothing.
  pressKey(VK_ESCAPE);
  EXPECT_TRUE(waitUntil([&] { return windowText(more(IDC_MORE_VALUE)).empty(); }));
  EXPECT_TRUE(IsWindowVisible(window));

  // Ctrl+S: the day's backup first, then the rows as written.
  pressKey('S', false, true);
  answerMessage(todaysBackupNotice(save), IDOK);
  ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  EXPECT_EQ(row(1), (std::vector<std::wstring>{L"2", L"Potion", L"5"}));
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.window_item.rxdata")));
  EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"123456");
  PostMessageW(app.window, WM_CLOSE, 0, 0);  // nothing left to ask about
  EXPECT_EQ(waitForExit(app), 0);
}

// Changes not yet saved are asked about wherever the save would be left:
// 取消 keeps everything, 否 drops them, 是 writes them.
TEST_F(MoreChangesTest, UnsavedChangesAskBeforeTheyAreLeft) {
  openMoreWindow();
  setRow(1, L"5");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));

  PostMessageW(window, WM_CLOSE, 0, 0);
  answerPendingQuestion(1, IDCANCEL);
  PostMessageW(app.window, WM_CLOSE, 0, 0);
  answerPendingQuestion(1, IDCANCEL);
  PostMessageW(app.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);  // the player logs off
  answerPendingQuestion(1, IDCANCEL);
  SendMessageW(app.window, WM_NULL, 0, 0);
  EXPECT_TRUE(IsWindowVisible(app.window));
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(counted(u8"已修改 1 项"));
  EXPECT_EQ(row(1)[2], L"*5");

  PostMessageW(window, WM_CLOSE, 0, 0);
  answerPendingQuestion(1, IDNO);
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(window); }));
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.rxdata")));

  // The system menu's entry opens it again, on the save as it is.
  openMoreWindow([&] { PostMessageW(app.window, WM_SYSCOMMAND, IDM_MORE_CHANGES, 0); });
  ASSERT_TRUE(waitUntil([&] { return row(1) == std::vector<std::wstring>{L"2", L"Potion", L"0"}; }));
  EXPECT_TRUE(counted(u8""));
  setRow(1, L"5");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  PostMessageW(app.window, WM_CLOSE, 0, 0);
  answerPendingQuestion(1, IDYES);
  answerMessage(todaysBackupNotice(save), IDOK);
  EXPECT_EQ(waitForExit(app), 0);
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.window_item.rxdata")));
}

// After either window saves, the other shows the save as written: the main
// window's party, this window's rows (its changes not yet saved kept on
// them), the money as typed when it was typed and not saved.
TEST_F(MoreChangesTest, BothWindowsShowTheSaveAsWritten) {
  SendMessageW(item(IDC_MONEY_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"999"));  // typed, not saved
  openMoreWindow();
  for (int i = 0; i < 3; ++i) pressKey(VK_TAB, false, true);
  ASSERT_TRUE(waitUntil([&] { return currentTab() == 3 && row(0)[1] == wide(u8"阿尔西斯 · 等级"); }));
  setRow(0, L"30");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));  // the level and its experience: one change
  EXPECT_EQ(windowText(more(IDC_MORE_RANGE)), L"1" + wide(u8"～") + L"99");
  EXPECT_EQ(row(0)[2], L"*30");
  EXPECT_EQ(row(1)[2], wide(u8"*15312（随等级改变）"));  // the experience of level 30, with it
  EXPECT_EQ(windowText(more(IDC_MORE_STATUS)), wide(u8"等级和经验一起改变（没有学会新的技能，HP 和 SP 不变）。"));

  clickButton(more(IDC_MORE_SAVE));
  answerMessage(todaysBackupNotice(save), IDOK);
  ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  EXPECT_EQ(windowText(more(IDC_MORE_STATUS)), wide(u8"已保存。"));
  EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"999");  // typed, not saved: kept
  EXPECT_EQ(windowText(item(IDC_SUMMARY_PARTY)).rfind(wide(u8"队伍：阿尔西斯 Lv30"), 0), 0u);

  // A change asked here, then the money saved in the main window.
  setRow(2, L"100");  // 阿尔西斯 · HP
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  SendMessageW(item(IDC_MONEY_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"777"));
  clickButton(item(IDC_SAVE_BUTTON));  // today's backup is made: no notice
  ASSERT_TRUE(waitUntil([&] { return fileValue({FieldGroup::Gold}) == FieldValue{ValueType::Integer, 777, false}; }));
  SendMessageW(app.window, WM_NULL, 0, 0);
  EXPECT_EQ(row(0)[2], L"30");
  EXPECT_EQ(row(2)[2], L"*100");
  EXPECT_TRUE(counted(u8"已修改 1 项"));

  clickButton(more(IDC_MORE_SAVE));
  ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  EXPECT_EQ(fileValue({FieldGroup::Actor, 1, ActorStat::Hp}), (FieldValue{ValueType::Integer, 100, false}));
  EXPECT_EQ(fileValue({FieldGroup::Actor, 1, ActorStat::Level}), (FieldValue{ValueType::Integer, 30, false}));
  EXPECT_EQ(fileValue({FieldGroup::Gold}), (FieldValue{ValueType::Integer, 777, false}));
  EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"777");
}

// The list as a Windows list: a typed letter or digit selects the next
// row whose name or number begins with it, that row alone, with Shift too;
// one no row begins with moves nothing. Tab into the value box selects its
// text, so digits typed replace it.
TEST_F(MoreChangesTest, TypeAheadSelectsOneRowAndTabSelectsTheValue) {
  openMoreWindow();  // 物品: 1 回复药, 2 Potion, 4, 5 回复药二, 7 魔力水
  ASSERT_TRUE(waitUntil([&] { return listViewRows(list()).size() == 5; }));
  const struct {
    int from;
    WORD key;
    bool shift;
    std::vector<int> rows;
  } cases[] = {
      {2, '7', false, {4}},  // 编号 7, not row 0
      {3, 'P', true, {1}},   // Potion alone, no range from row 0
      {4, 'P', false, {1}},
      {1, '9', false, {1}},  // no row begins with 9: nothing moves
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " " + static_cast<char>(c.key) + (c.shift ? " with Shift" : ""));
    selectListViewRow(list(), c.from);
    ASSERT_TRUE(waitUntil([&] { return selected({c.from}); }));
    pressKey(c.key, c.shift);
    SendMessageW(app.window, WM_NULL, 0, 0);  // the keys are taken
    EXPECT_TRUE(waitUntil([&] { return selected(c.rows); }, 5));
    EXPECT_EQ(listViewSelectedRows(list()), c.rows);
  }

  SendMessageW(more(IDC_MORE_VALUE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"9"));
  ASSERT_EQ(focusOf(app), list());
  pressKey(VK_TAB);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == more(IDC_MORE_VALUE); }));
  pressKey('4');
  pressKey('0');
  EXPECT_TRUE(waitUntil([&] { return windowText(more(IDC_MORE_VALUE)) == L"40"; }, 5));
  EXPECT_EQ(windowText(more(IDC_MORE_VALUE)), L"40");
}

// A double click on a row puts its value in the value box, selected; on a
// switch it turns the switch, as Space does; saved, Ruby's bytes for that
// switch turned on and nothing else.
TEST_F(MoreChangesTest, DoubleClickTakesTheValueAndTurnsASwitch) {
  openMoreWindow();
  doubleClickRow(0);  // 回复药, 999
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == more(IDC_MORE_VALUE); }));
  EXPECT_EQ(windowText(more(IDC_MORE_VALUE)), L"999");
  EXPECT_EQ(SendMessageW(more(IDC_MORE_VALUE), EM_GETSEL, 0, 0), MAKELRESULT(0, 3));
  // Enter on a row does the same.
  clickRow(1);  // Potion, 0
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == list() && selected({1}); }));
  pressKey(VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == more(IDC_MORE_VALUE) && windowText(more(IDC_MORE_VALUE)) == L"0"; }));
  EXPECT_EQ(SendMessageW(more(IDC_MORE_VALUE), EM_GETSEL, 0, 0), MAKELRESULT(0, 1));

  for (int i = 0; i < 4; ++i) pressKey(VK_TAB, false, true);  // 开关
  ASSERT_TRUE(waitUntil([&] { return currentTab() == 4 && row(2)[0] == L"3"; }));
  EXPECT_EQ(windowText(more(IDC_MORE_RANGE)), L"");
  selectListViewRow(list(), 2);
  EXPECT_TRUE(waitUntil([&] { return windowText(more(IDC_MORE_RANGE)) == wide(u8"开/关、1/0 或 on/off"); }));
  doubleClickRow(2);  // switch 3, nil: off
  ASSERT_TRUE(waitUntil([&] { return row(2)[2] == wide(u8"*开") && counted(u8"已修改 1 项"); }));
  EXPECT_EQ(focusOf(app), list());
  // Space turns it back, and on again.
  for (const std::u8string_view shown : {u8"关", u8"*开"}) {
    pressKey(VK_SPACE);
    EXPECT_TRUE(waitUntil([&] { return row(2)[2] == wide(shown); }));
  }
  clickButton(more(IDC_MORE_SAVE));
  answerMessage(todaysBackupNotice(save), IDOK);
  ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.window_switch.rxdata")));
}

// Review and undo: the check box shows the rows with a change alone; a
// change is taken back by Delete or the row's menu entry 恢复原值; an item
// the game's data holds without a name is added by its number in the filter.
TEST_F(MoreChangesTest, ReviewUndoAndAddByNumber) {
  openMoreWindow();
  EXPECT_EQ(windowText(more(IDC_MORE_CHANGED_ONLY)), wide(u8"只显示已修改的"));
  setRow(1, L"5");  // Potion
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  SendMessageW(more(IDC_MORE_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3"));
  ASSERT_TRUE(waitUntil([&] { return listViewRows(list()) == Rows{{L"3", wide(u8"（添加这个编号）"), L"0"}}; }));
  setRow(0, L"2");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 2 项"); }));
  SendMessageW(more(IDC_MORE_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
  clickButton(more(IDC_MORE_CHANGED_ONLY));
  const Rows pending{{L"2", L"Potion", L"*5"}, {L"3", wide(u8"（未命名）"), L"*2"}};
  ASSERT_TRUE(waitUntil([&] { return listViewRows(list()) == pending; }));

  // Delete on Potion: back to the save's 0, gone from the pending rows.
  clickRow(0);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == list() && selected({0}); }));
  pressKey(VK_DELETE);
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  EXPECT_TRUE(waitUntil([&] { return listViewRows(list()) == Rows{pending[1]}; }));
  // 恢复原值 from the row's menu.
  selectListViewRow(list(), 0);
  const RECT r = listViewRowRect(list(), 0);
  PostMessageW(list(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list()), MAKELPARAM(r.left + 10, r.top + 4));
  HWND menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = findAppWindow(app, L"#32768")) != nullptr; }));
  pressKey(VK_DOWN);
  pressKey(VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  EXPECT_TRUE(listViewRows(list()).empty());

  // Item 3 once more, saved: Ruby's reading finds it.
  clickButton(more(IDC_MORE_CHANGED_ONLY));
  SendMessageW(more(IDC_MORE_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3"));
  ASSERT_TRUE(waitUntil([&] { return listViewRows(list()).size() == 1; }));
  setRow(0, L"2");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  clickButton(more(IDC_MORE_SAVE));
  answerMessage(todaysBackupNotice(save), IDOK);
  ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
  EXPECT_EQ(fileValue({FieldGroup::Item, 3}), (FieldValue{ValueType::Integer, 2, false}));
  EXPECT_EQ(row(0), (std::vector<std::wstring>{L"3", wide(u8"（未命名）"), L"2"}));
}

// An item added by its number and not saved yet outlives a save of the
// money in the main window, as any change waiting in the list does.
TEST_F(MoreChangesTest, AnItemAddedByNumberOutlivesAMoneySave) {
  openMoreWindow();
  SendMessageW(more(IDC_MORE_FILTER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"3"));
  ASSERT_TRUE(waitUntil([&] { return listViewRows(list()).size() == 1; }));
  setRow(0, L"2");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  SendMessageW(item(IDC_MONEY_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"777"));
  clickButton(item(IDC_SAVE_BUTTON));
  answerMessage(todaysBackupNotice(save), IDOK);
  ASSERT_TRUE(waitUntil([&] { return fileValue({FieldGroup::Gold}) == FieldValue{ValueType::Integer, 777, false}; }));
  SendMessageW(app.window, WM_NULL, 0, 0);
  EXPECT_TRUE(counted(u8"已修改 1 项"));
  EXPECT_EQ(row(0), (std::vector<std::wstring>{L"3", wide(u8"（未命名）"), L"*2"}));
}

// The file name box of the open dialog; none in a message box.
HWND fileNameBox(HWND dialog) {
  HWND box = GetDlgItem(dialog, 0x47C);  // the file name combo box
  return box != nullptr ? box : GetDlgItem(dialog, 0x480);
}

// 打开存档 (and 从备份还原) with changes waiting: the open dialog comes
// first, and 取消 there changes nothing; the question comes once a file is chosen, 取消 keeping
// everything and 否 opening the file chosen. A file that is no save leaves
// no save open, and no button that needs one enabled.
TEST_F(MoreChangesTest, TheOpenDialogComesBeforeTheQuestion) {
  const fs::path other = folder / "Save2.rxdata";
  writeFile(other, readFile(saveFixture("gold_300.rxdata")));
  writeFile(folder / "Save3.rxdata", Bytes{'n', 'o', 'p', 'e'});
  openMoreWindow();
  setRow(1, L"5");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));
  SendMessageW(item(IDC_MONEY_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"999"));
  const auto allKept = [&] {
    SendMessageW(app.window, WM_NULL, 0, 0);  // the command has ended
    EXPECT_FALSE(hasDialog(app));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(windowText(window), wide(u8"更多修改 - Save1.rxdata"));
    EXPECT_TRUE(counted(u8"已修改 1 项"));
    EXPECT_EQ(row(1)[2], L"*5");
    EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"999");
    EXPECT_TRUE(IsWindowEnabled(item(IDC_SAVE_BUTTON)));
    EXPECT_TRUE(IsWindowEnabled(item(IDC_MORE_BUTTON)));
  };
  // Chooses `path` in the open dialog (nothing: 取消 there).
  const auto choose = [&](const fs::path* path) {
    clickButton(item(IDC_OPEN_BUTTON));
    HWND dialog = waitForDialog(app);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(fileNameBox(dialog), nullptr) << "not the open dialog: " << messageBoxText(dialog).size();
    if (path != nullptr) SendMessageW(fileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path->wstring().c_str()));
    clickButton(GetDlgItem(dialog, path != nullptr ? IDOK : IDCANCEL));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
  };

  choose(nullptr);
  allKept();
  choose(&other);
  answerPendingQuestion(1, IDCANCEL);
  allKept();
  // 从备份还原 likewise: the list first, 取消 there keeping everything; the
  // question once a backup is chosen, 取消 there too.
  writeFile(folder / "Save1.rxdata.BAK1", readFile(save));
  for (const int button : {IDCANCEL, IDOK}) {
    PostMessageW(app.window, WM_SYSCOMMAND, IDM_RESTORE, 0);
    HWND dialog = waitForDialog(app);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(GetDlgItem(dialog, IDC_RESTORE_LIST), nullptr) << "not the restore list: " << messageBoxText(dialog).size();
    clickButton(GetDlgItem(dialog, button));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));
    if (button == IDOK) answerPendingQuestion(1, IDCANCEL);
    allKept();
  }
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.rxdata")));
  choose(&other);
  answerPendingQuestion(1, IDNO);
  ASSERT_TRUE(waitUntil([&] { return windowText(item(IDC_MONEY_EDIT)) == L"300"; }));
  EXPECT_TRUE(waitUntil([&] { return windowText(window) == wide(u8"更多修改 - Save2.rxdata"); }));
  EXPECT_TRUE(counted(u8""));
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.rxdata")));

  const fs::path noSave = folder / "Save3.rxdata";
  choose(&noSave);
  answerMessage(wide(u8"无法识别的存档"), IDOK);
  EXPECT_TRUE(waitUntil([&] { return !IsWindow(window); }));
  EXPECT_TRUE(waitUntil([&] { return !IsWindowEnabled(item(IDC_SAVE_BUTTON)); }));
  EXPECT_FALSE(IsWindowEnabled(item(IDC_MORE_BUTTON)));
  EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"");
}

// A save refused because another program (the game) wrote the file
// meanwhile, from either window: nothing written, nothing closed, nothing
// dropped, and the message says so and offers to read the save again. 否
// leaves all as it is; 是 reads the save as the other program wrote it,
// with the changes and the amount typed kept on it; saved then, the file
// is what Ruby writes for the other program's change and ours together.
TEST_F(MoreChangesTest, ASaveRefusedForAnotherProgramsWriteKeepsEveryChange) {
  const std::wstring question =
      wide(u8"存档已被其他程序修改（例如游戏存了档），这次没有写入。\r\n还没有保存的修改都保留着。\r\n\r\n"
           u8"要重新读取存档，并把这些修改保留在它上面吗？");
  const struct { const char* what; bool fromList; } cases[] = {{"the money's 保存修改", false}, {"the list's 保存修改", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != &cases[0]) {
      closeApp(app);
      fs::remove(todaysBackupOf(save));
      SetUp();
    }
    openMoreWindow();
    setRow(0, L"7");
    ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 1 项"); }));  // set before the next row is selected
    setRow(1, L"5");
    ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 2 项"); }));
    SendMessageW(item(IDC_MONEY_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"777"));
    const Bytes theirs = readFile(saveFixture("model_small.by_game.rxdata"));
    writeFile(save, theirs);
    HWND button = c.fromList ? more(IDC_MORE_SAVE) : item(IDC_SAVE_BUTTON);

    clickButton(button);
    answerMessage(question, IDNO);
    SendMessageW(app.window, WM_NULL, 0, 0);
    EXPECT_TRUE(readFile(save) == theirs);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(counted(u8"已修改 2 项"));
    const Rows rows = listViewRows(list());
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.at(2).starts_with(L"*"); }), 2);
    EXPECT_EQ(row(0), (std::vector<std::wstring>{L"1", wide(u8"回复药"), L"*7"}));
    EXPECT_EQ(row(1), (std::vector<std::wstring>{L"2", L"Potion", L"*5"}));
    EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"777");
    EXPECT_TRUE(IsWindowEnabled(item(IDC_SAVE_BUTTON)));
    if (c.fromList) {
      EXPECT_EQ(windowText(more(IDC_MORE_STATUS)), wide(u8"没有保存：2 项修改都还保留着。"));
    }

    clickButton(button);
    answerMessage(question, IDYES);
    SendMessageW(app.window, WM_NULL, 0, 0);
    EXPECT_TRUE(counted(u8"已修改 2 项"));
    EXPECT_EQ(row(0)[2], L"*7");
    EXPECT_EQ(row(1)[2], L"*5");
    EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"777");
    EXPECT_TRUE(readFile(save) == theirs);

    clickButton(more(IDC_MORE_SAVE));
    answerMessage(todaysBackupNotice(save), IDOK);
    ASSERT_TRUE(waitUntil([&] { return counted(u8""); }));
    EXPECT_EQ(windowText(item(IDC_MONEY_EDIT)), L"777");
    clickButton(item(IDC_SAVE_BUTTON));  // today's backup is made: no notice
    ASSERT_TRUE(waitUntil([&] { return fileValue({FieldGroup::Gold}) == FieldValue{ValueType::Integer, 777, false}; }));
    EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.by_game_and_window.rxdata")));
    EXPECT_TRUE(readFile(todaysBackupOf(save)) == theirs);
  }
}

// Per-monitor aware as the main window is: opened at 150 %, its client
// area is the 96-DPI one (560 x 440) scaled, inside the screen, and no
// control lies over another or outside it. On this 1024 x 768 screen it is
// as wide and made lower to leave the main window's 魔币 in reach, no lower
// than its least (300 scaled).
struct MoreChangesAt150Percent : MoreChangesTest {
  void SetUp() override {
    readPhysicalPixels();
    setDisplayDpi(144);
    MoreChangesTest::SetUp();
  }
  void TearDown() override {
    MoreChangesTest::TearDown();
    setDisplayDpi(96);
  }
};

TEST_F(MoreChangesAt150Percent, ControlsScaledAndApart) {
  openMoreWindow();
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 840);
  EXPECT_LE(client.bottom, 660);
  EXPECT_GE(client.bottom, 450);
  const RECT outer = rectOf(window);
  EXPECT_TRUE(outer.left >= 0 && outer.top >= 0 && outer.right <= GetSystemMetrics(SM_CXSCREEN) &&
              outer.bottom <= GetSystemMetrics(SM_CYSCREEN));
  std::vector<std::pair<int, RECT>> controls;
  for (int id = IDC_MORE_TABS; id <= IDC_MORE_CHANGED_ONLY; ++id) {
    HWND control = more(id);
    ASSERT_NE(control, nullptr) << id;
    RECT r = rectOf(control);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom) << id;
    EXPECT_GT(r.right - r.left, 0) << id;
    for (const auto& [other, theirs] : controls) {
      RECT overlap{};
      EXPECT_FALSE(IntersectRect(&overlap, &r, &theirs)) << id << " over " << other;
    }
    controls.emplace_back(id, r);
  }
  // The value box scaled with them: 112 x 24 at 96 DPI.
  const RECT box = controls[IDC_MORE_VALUE - IDC_MORE_TABS].second;
  EXPECT_EQ(box.right - box.left, 168);
  EXPECT_EQ(box.bottom - box.top, 36);
}

// Equipment on 角色: the row names what is worn, "（无）" for nothing; its
// value chosen in the box that takes the value box's place ("（无）" and the
// game's weapons, or its armours of the slot's kind), or typed there by id;
// the status line says the inventory stays. Saved: Ruby's bytes.
TEST_F(MoreChangesTest, EquipmentChosenFromTheGamesListOrTyped) {
  openMoreWindow();
  showTab(3);
  const int weapon = selectRowNamed(u8"阿尔西斯 · 武器");
  EXPECT_EQ(row(weapon)[2], wide(u8"铜剑"));
  HWND box = more(IDC_MORE_CHOICE);
  ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(box) && !IsWindowVisible(more(IDC_MORE_VALUE)); }));
  EXPECT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 7);  // （无）, weapons 1 to 5 and 7
  EXPECT_EQ(windowText(box), wide(u8"1 铜剑"));  // what is worn now, shown as chosen
  pick(5);
  ASSERT_TRUE(waitUntil([&] { return row(weapon)[2] == wide(u8"*铜剑二"); }));
  EXPECT_NE(windowText(more(IDC_MORE_STATUS)).find(wide(u8"只改了装备，背包里的数量没有变")), std::wstring::npos);

  const int shield = selectRowNamed(u8"巴兹 · 盾");
  ASSERT_TRUE(waitUntil([&] { return SendMessageW(box, CB_GETCOUNT, 0, 0) == 3; }));  // （无）, shields 1 and 5
  EXPECT_EQ(windowText(box), wide(u8"（无）"));  // no shield worn: not the weapon picked before
  SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"2"));  // the helmet, typed
  clickButton(more(IDC_MORE_SET));
  ASSERT_TRUE(waitUntil([&] { return row(shield)[2] == L"*Leather Armor"; }));

  const int body = selectRowNamed(u8"Lin · 身体防具");
  pick(0);
  ASSERT_TRUE(waitUntil([&] { return row(body)[2] == wide(u8"*（无）") && counted(u8"已修改 3 项"); }));
  // Elsewhere the value box again.
  selectRowNamed(u8"Lin · 等级");
  EXPECT_TRUE(waitUntil([&] { return !IsWindowVisible(box) && IsWindowVisible(more(IDC_MORE_VALUE)); }));

  saveChanges();
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.equipment.rxdata")));
  EXPECT_NE(windowText(more(IDC_MORE_STATUS)).find(wide(u8"已保存。")), std::wstring::npos);
}

// Skills on 角色: one row for each the game names, learned ones "已学会";
// Space and Enter turn them as they turn switches. Saved: Ruby's bytes for
// Game_Actor#learn_skill and #forget_skill.
TEST_F(MoreChangesTest, SkillsTurnedLikeSwitches) {
  openMoreWindow();
  showTab(3);
  const int steal = selectRowNamed(u8"阿尔西斯 · 技能 · 偷窃");
  EXPECT_EQ(row(steal)[2], wide(u8"未学会"));
  EXPECT_EQ(windowText(more(IDC_MORE_RANGE)), wide(u8"已学会/未学会（双击切换）"));
  pressKey(VK_SPACE);
  ASSERT_TRUE(waitUntil([&] { return row(steal)[2] == wide(u8"*已学会"); }));
  const int fire = selectRowNamed(u8"阿尔西斯 · 技能 · 火焰");
  pressKey(VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return row(fire)[2] == wide(u8"*已学会"); }));
  const int heal = selectRowNamed(u8"巴兹 · 技能 · 治疗");
  EXPECT_EQ(row(heal)[2], wide(u8"已学会"));
  pressKey(VK_SPACE);
  ASSERT_TRUE(waitUntil([&] { return row(heal)[2] == wide(u8"*未学会") && counted(u8"已修改 3 项"); }));
  EXPECT_EQ(focusOf(app), list());
  saveChanges();
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.skills.rxdata")));
}

// A name typed in the value box (Enter on its row puts the name there),
// longer in bytes than the save's and shorter. Saved: Ruby's bytes.
TEST_F(MoreChangesTest, NamesTyped) {
  openMoreWindow();
  showTab(3);
  const int first = selectRowNamed(u8"阿尔西斯 · 名字");
  EXPECT_EQ(windowText(more(IDC_MORE_RANGE)), wide(u8"1～32 个字"));
  pressKey(VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == more(IDC_MORE_VALUE) && windowText(more(IDC_MORE_VALUE)) == wide(u8"阿尔西斯"); }));
  SendMessageW(more(IDC_MORE_VALUE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide(u8"阿尔西斯·冯·星砂").c_str()));
  pressKey(VK_RETURN);
  ASSERT_TRUE(waitUntil([&] { return row(first)[2] == wide(u8"*阿尔西斯·冯·星砂"); }));
  // Nothing is no name: refused in the status line.
  selectRowNamed(u8"巴兹 · 名字");
  setRow(rowNamed(u8"巴兹 · 名字"), L"");
  EXPECT_TRUE(waitUntil([&] { return windowText(more(IDC_MORE_STATUS)) == wide(u8"名字须是 1～32 个字，不能有控制字符。"); }));
  setRow(rowNamed(u8"巴兹 · 名字"), L"B");
  ASSERT_TRUE(waitUntil([&] { return counted(u8"已修改 2 项"); }));
  saveChanges();
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.names.rxdata")));
}

// 队伍: the members in order, 加入 with an actor to choose, 移出, 上移 and 下移
// enabled where the selected member can take them; 上移 moves Lin to lead,
// the row still selected. Saved: Ruby's bytes for that party (the save
// screen's pictures and the player's graphic with it).
TEST_F(MoreChangesTest, ThePartyReordered) {
  openMoreWindow();
  pressKey(VK_TAB, true, true);  // round to the last tab
  ASSERT_TRUE(waitUntil([&] { return currentTab() == static_cast<int>(FieldTab::Party); }));
  ASSERT_TRUE(waitUntil([&] {
    return listViewRows(list()) == Rows{{L"1", wide(u8"阿尔西斯"), wide(u8"第 1 位")}, {L"3", L"Lin", wide(u8"第 2 位")}};
  }));
  const struct { int id; std::u8string_view text; } buttons[] = {
      {IDC_MORE_JOIN, u8"加入"}, {IDC_MORE_LEAVE, u8"移出"}, {IDC_MORE_UP, u8"上移"}, {IDC_MORE_DOWN, u8"下移"}};
  for (const auto& b : buttons) {
    EXPECT_EQ(windowText(more(b.id)), wide(b.text));
    EXPECT_TRUE(IsWindowVisible(more(b.id)));
  }
  EXPECT_FALSE(IsWindowVisible(more(IDC_MORE_SET)));
  EXPECT_EQ(windowText(more(IDC_MORE_CHOICE)), wide(u8"2 巴兹"));
  EXPECT_TRUE(IsWindowEnabled(more(IDC_MORE_JOIN)));
  EXPECT_FALSE(IsWindowEnabled(more(IDC_MORE_LEAVE)));  // nobody selected
  selectListViewRow(list(), 1);
  ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(more(IDC_MORE_UP)) != 0; }));
  EXPECT_FALSE(IsWindowEnabled(more(IDC_MORE_DOWN)));
  EXPECT_TRUE(IsWindowEnabled(more(IDC_MORE_LEAVE)));
  clickButton(more(IDC_MORE_UP));
  ASSERT_TRUE(waitUntil([&] {
    return listViewRows(list()) == Rows{{L"3", L"Lin", wide(u8"*第 1 位")}, {L"1", wide(u8"阿尔西斯"), wide(u8"*第 2 位")}};
  }));
  EXPECT_TRUE(selected({0}));
  EXPECT_TRUE(waitUntil([&] { return !IsWindowEnabled(more(IDC_MORE_UP)) && IsWindowEnabled(more(IDC_MORE_DOWN)); }));
  ASSERT_TRUE(counted(u8"已修改 1 项"));
  saveChanges();
  EXPECT_TRUE(readFile(save) == readFile(saveFixture("model_small.party_order.rxdata")));
}

}  // namespace
