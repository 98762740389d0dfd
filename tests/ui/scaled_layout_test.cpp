// The window at display scales of 100%, 125% and 150%: Wine takes the DPI
// from the registry (LogPixels) when a program starts.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <vector>

#include "app_driver.h"
#include "designed_layout.h"
#include "save_fixtures.h"
#include "stand_in_game.h"

namespace {

RECT clientRectOf(HWND control, HWND parent) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::vector<HWND> visibleControls(HWND window) {
  std::vector<HWND> controls;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM out) {
        if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

// Each of `controls` inside the window's client area, no two overlapping.
void expectInsideAndApart(HWND window, const std::vector<HWND>& controls) {
  RECT client{};
  GetClientRect(window, &client);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const RECT mine = clientRectOf(controls[i], window);
    const int id = GetDlgCtrlID(controls[i]);
    EXPECT_TRUE(mine.left >= 0 && mine.top >= 0 && mine.right <= client.right && mine.bottom <= client.bottom) << id;
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const RECT theirs = clientRectOf(controls[j], window);
      RECT overlap{};
      EXPECT_FALSE(IntersectRect(&overlap, &mine, &theirs)) << id << " over " << GetDlgCtrlID(controls[j]);
    }
  }
}

struct Measured {
  SIZE client;
  LONG lineHeight;  // the amount's line: the font's height
};

struct ScaledLayoutTest : ::testing::Test {
  RunningApp app;
  void SetUp() override { readPhysicalPixels(); }
  void TearDown() override {
    closeApp(app);
    setDisplayDpi(96);
  }

  // Starts the program at `dpi` and checks its layout against the 96-DPI
  // one scaled; gives what it measured.
  Measured checkLayoutAt(int dpi, const Measured& at96) {
    setDisplayDpi(static_cast<DWORD>(dpi));
    app = launchApp();
    EXPECT_NE(app.window, nullptr);
    if (app.window == nullptr) return {};
    auto scaled = [dpi](int v) { return MulDiv(v, dpi, 96); };

    RECT client{};
    GetClientRect(app.window, &client);
    RECT outer{};
    GetWindowRect(app.window, &outer);
    if (dpi == 96) {
      EXPECT_EQ(outer.right - outer.left, 312);
      EXPECT_EQ(outer.bottom - outer.top, 223);
    } else {
      EXPECT_EQ(client.right, scaled(at96.client.cx));
      EXPECT_EQ(client.bottom, scaled(at96.client.cy));
    }
    EXPECT_EQ(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);

    for (const auto& c : DESIGNED_CONTROLS) {
      const RECT r = clientRectOf(GetDlgItem(app.window, c.id), app.window);
      EXPECT_EQ(r.left, scaled(c.left)) << c.id;
      EXPECT_EQ(r.top, scaled(c.top)) << c.id;
      EXPECT_EQ(r.right - r.left, scaled(c.width)) << c.id;
      EXPECT_EQ(r.bottom - r.top, scaled(c.height)) << c.id;
    }

    // The amount's line sits in the middle of its box, in the font of this
    // DPI (a font handle cannot be read from another process; its line can).
    HWND edit = GetDlgItem(app.window, IDC_MONEY_EDIT);
    RECT box{}, line{};
    GetClientRect(edit, &box);
    SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&line));
    const LONG lineHeight = line.bottom - line.top;
    EXPECT_EQ(line.top, (box.bottom - lineHeight) / 2);
    EXPECT_GT(line.top, 0);
    if (dpi != 96) {
      EXPECT_NEAR(lineHeight, scaled(at96.lineHeight), 2);
    }

    closeApp(app);
    return {{client.right, client.bottom}, lineHeight};
  }
};

TEST_F(ScaledLayoutTest, At96And120And144Dpi) {
  const Measured at96 = checkLayoutAt(96, {});
  ASSERT_GT(at96.client.cx, 0);
  ASSERT_GT(at96.lineHeight, 0);
  checkLayoutAt(120, at96);
  const Measured at144 = checkLayoutAt(144, at96);
  EXPECT_NEAR(at144.client.cx, 459, 3);  // 150%: about 459 x 297
  EXPECT_NEAR(at144.client.cy, 297, 3);
}

// Every control of the window with a save open (the summary filled in), at
// 100 %, 150 % and 200 %: inside the client area, no two overlapping; each
// summary label one line of the font high, ending in "…" where its text is
// too long. The game's warning, with the game not running, is hidden.
TEST_F(ScaledLayoutTest, NothingOverlapsAndTheSummaryKeepsToOneLine) {
  TempDir dir;
  const fs::path save = dir.path / "Save3.rxdata";
  writeFile(save, readFile(saveFixture("gold_300.rxdata")));
  const int SUMMARY_LABELS[] = {IDC_SUMMARY_FILE, IDC_SUMMARY_COUNTS, IDC_SUMMARY_PARTY, IDC_SUMMARY_CHANGED};
  for (int dpi : {96, 144, 192}) {
    SCOPED_TRACE(dpi);
    setDisplayDpi(static_cast<DWORD>(dpi));
    app = launchApp(save.wstring());
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !windowText(GetDlgItem(app.window, IDC_SUMMARY_FILE)).empty(); }));

    const std::vector<HWND> controls = visibleControls(app.window);
    EXPECT_EQ(controls.size(), std::size(DESIGNED_CONTROLS) + std::size(SUMMARY_LABELS));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(app.window, IDC_SUMMARY_GAME)));
    expectInsideAndApart(app.window, controls);

    // The money box's line is the font's height at this DPI.
    RECT line{};
    SendMessageW(GetDlgItem(app.window, IDC_MONEY_EDIT), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&line));
    const LONG lineHeight = line.bottom - line.top;
    ASSERT_GT(lineHeight, 0);
    for (int id : SUMMARY_LABELS) {
      HWND label = GetDlgItem(app.window, id);
      ASSERT_NE(label, nullptr) << id;
      const LONG style = GetWindowLongW(label, GWL_STYLE);
      EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT) << id;
      EXPECT_NE(style & SS_ELLIPSISMASK, 0) << id;
      const RECT r = clientRectOf(label, app.window);
      EXPECT_GE(r.bottom - r.top, lineHeight) << id;
      EXPECT_LT(r.bottom - r.top, 2 * lineHeight) << id;
    }
    closeApp(app);
  }
}

// The open dialog with its preview lies inside the screen's work area at
// 100 % and 150 % on this 1024 x 768 screen, wherever the window is: over
// the window, pushed in from the screen's edges. Its preview is three lines.
TEST_F(ScaledLayoutTest, TheOpenDialogFitsTheScreen) {
  for (int dpi : {96, 144}) {
    for (const bool inTheCorner : {false, true}) {
      SCOPED_TRACE(testing::Message() << dpi << (inTheCorner ? " DPI, the window in the screen's corner" : " DPI"));
      setDisplayDpi(static_cast<DWORD>(dpi));
      app = launchApp();
      ASSERT_NE(app.window, nullptr);
      if (inTheCorner) {
        RECT r{};
        GetWindowRect(app.window, &r);
        SetWindowPos(app.window, nullptr, GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left),
                     GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      }
      clickButton(GetDlgItem(app.window, IDC_OPEN_BUTTON));
      HWND dialog = waitForDialog(app);
      ASSERT_NE(dialog, nullptr);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      GetMonitorInfoW(MonitorFromWindow(app.window, MONITOR_DEFAULTTONEAREST), &monitor);
      const RECT area = monitor.rcWork;
      RECT r{};
      const bool inside = waitUntil([&] {
        GetWindowRect(dialog, &r);
        return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
      }, 10);
      EXPECT_TRUE(inside) << "dialog at (" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom
                          << "), work area (" << area.left << ", " << area.top << ") - (" << area.right << ", "
                          << area.bottom << ")";
      for (int i = 0; i < 3; ++i) EXPECT_NE(childById(dialog, IDC_PREVIEW_FIRST_LINE + i), nullptr) << i;
      EXPECT_EQ(childById(dialog, IDC_PREVIEW_FIRST_LINE + 3), nullptr);
      clickButton(GetDlgItem(dialog, IDCANCEL));
      EXPECT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));
      closeApp(app);
    }
  }
}

// The game running from the save's folder: its warning is shown whole at
// 100 % and 150 % (its text fits its label in the window's font), red on
// nothing else, in a window where no two visible controls overlap.
TEST_F(ScaledLayoutTest, TheGameWarningIsShownWhole) {
  TempDir dir;
  const fs::path save = dir.path / "Save1.rxdata";
  writeFile(save, readFile(saveFixture("gold_300.rxdata")));
  StandInGame game(dir.path);
  ASSERT_TRUE(game.started());
  const std::wstring warning = utf8ToWide(u8"游戏正在运行：请在游戏里读取这个存档后再存档，否则游戏会盖掉这次修改。");
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    setDisplayDpi(static_cast<DWORD>(dpi));
    app = launchApp(save.wstring());
    ASSERT_NE(app.window, nullptr);
    HWND label = GetDlgItem(app.window, IDC_SUMMARY_GAME);
    ASSERT_TRUE(waitUntil([&] { return windowText(label) == warning && IsWindowVisible(label); }));
    LONG fontHeight = 0;
    EXPECT_TRUE(textFitsControl(label, dpi, &fontHeight));
    RECT line{};
    SendMessageW(GetDlgItem(app.window, IDC_MONEY_EDIT), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&line));
    EXPECT_NEAR(fontHeight, line.bottom - line.top, 2);  // measured in the program's font

    const std::vector<HWND> controls = visibleControls(app.window);
    expectInsideAndApart(app.window, controls);
    closeApp(app);
  }
}

// "更多修改" opens beside the main window where the work area has room for
// it on one side: with the main window where this 1024 x 768 screen leaves
// it as much room on its right as a 1366 x 768 screen leaves beside it in
// the middle (527 pixels), and at the screen's left edge. Where no side has
// room (the main window in the middle, at 100 % and 150 %) it lies inside
// the work area, leaving the main window's title bar and 魔币 in reach of
// the pointer.
TEST_F(ScaledLayoutTest, MoreChangesOpensBesideTheWindow) {
  TempDir dir;
  const fs::path save = dir.path / "Save1.rxdata";
  writeFile(save, readFile(saveFixture("gold_300.rxdata")));
  const struct { const char* what; int dpi; int left; bool beside; } cases[] = {
      {"room on the right as on a 1366 x 768 screen", 96, 1024 - 312 - (1366 - 312) / 2, true},
      {"at the left edge", 96, 0, true},
      {"in the middle", 96, -1, false},
      {"in the middle at 150 %", 144, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setDisplayDpi(static_cast<DWORD>(c.dpi));
    app = launchApp(save.wstring());
    ASSERT_NE(app.window, nullptr);
    HWND money = GetDlgItem(app.window, IDC_MONEY_EDIT);
    ASSERT_TRUE(waitUntil([&] { return windowText(money) == L"300"; }));
    RECT main{};
    if (c.left >= 0) {
      GetWindowRect(app.window, &main);
      SetWindowPos(app.window, nullptr, c.left, main.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      ASSERT_TRUE(waitUntil([&] {
        GetWindowRect(app.window, &main);
        return main.left == c.left;
      }));
    }
    clickButton(GetDlgItem(app.window, IDC_MORE_BUTTON));
    HWND more = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (more = findAppWindow(app, L"SaveEditMoreWindow")) != nullptr; }));
    RECT r{};
    GetWindowRect(more, &r);
    GetWindowRect(app.window, &main);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(app.window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT area = monitor.rcWork;
    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
        << "at (" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
    RECT overlap{};
    if (c.beside) {
      EXPECT_FALSE(IntersectRect(&overlap, &r, &main))
          << "at (" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << "), the main window at ("
          << main.left << ", " << main.top << ") - (" << main.right << ", " << main.bottom << ")";
    }
    RECT box{};
    GetWindowRect(money, &box);
    EXPECT_EQ(WindowFromPoint({(box.left + box.right) / 2, (box.top + box.bottom) / 2}), money);
    EXPECT_EQ(WindowFromPoint({main.left + 40, main.top + 8}), app.window);  // the title bar
    SendMessageW(more, WM_CLOSE, 0, 0);
    EXPECT_TRUE(waitUntil([&] { return findAppWindow(app, L"SaveEditMoreWindow") == nullptr; }));
    closeApp(app);
  }
}

// The restore dialog lies inside the work area at 100 % and 150 % on this
// 1024 x 768 screen, its buttons inside it and its columns inside its list;
// the first backup that can be restored is selected, not the newest, which
// is damaged.
TEST_F(ScaledLayoutTest, TheRestoreDialogFitsTheScreen) {
  TempDir dir;
  const fs::path save = dir.path / "Save1.rxdata";
  writeFile(save, readFile(saveFixture("gold_70000.rxdata")));
  const Bytes other = readFile(saveFixture("gold_123.rxdata"));
  const fs::path damaged = dir.path / "Save1.rxdata.BAK6";
  const fs::path good = dir.path / "Save1.rxdata.BAK5";
  writeFile(damaged, firstBytes(other, other.size() / 2));
  writeFile(good, readFile(saveFixture("gold_300.rxdata")));
  makeOlder(good, 40);
  makeOlder(damaged, 10);
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    setDisplayDpi(static_cast<DWORD>(dpi));
    app = launchApp(save.wstring());
    ASSERT_NE(app.window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return windowText(GetDlgItem(app.window, IDC_MONEY_EDIT)) == L"70000"; }));
    PostMessageW(app.window, WM_SYSCOMMAND, IDM_RESTORE, 0);
    HWND dialog = waitForDialog(app);
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, IDC_RESTORE_LIST);
    ASSERT_TRUE(waitUntil([&] { return listViewRows(list).size() == 2; }));

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(app.window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT area = monitor.rcWork;
    RECT r{};
    GetWindowRect(dialog, &r);
    EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
        << "dialog at (" << r.left << ", " << r.top << ") - (" << r.right << ", " << r.bottom << ")";
    RECT client{};
    GetClientRect(dialog, &client);
    for (int id : {IDC_RESTORE_SAVE, IDC_RESTORE_HINT, IDC_RESTORE_LIST, IDOK, IDCANCEL}) {
      const RECT c = clientRectOf(GetDlgItem(dialog, id), dialog);
      EXPECT_TRUE(c.left >= 0 && c.top >= 0 && c.right <= client.right && c.bottom <= client.bottom) << id;
    }
    // Every column, 文件 the last, within the list's width.
    RECT listClient{};
    GetClientRect(list, &listClient);
    int columns = 0;
    for (int i = 0; i < 6; ++i) columns += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0));
    EXPECT_LE(columns, listClient.right);
    EXPECT_EQ(listViewSelectedRow(list), 1);  // the good one
    clickButton(GetDlgItem(dialog, IDCANCEL));
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));
    closeApp(app);
  }
}

}  // namespace
