// The real saveedit.exe under Wine and Xvfb, driven from this process through
// Win32 itself: windows found, buttons clicked, keys typed and the pointer
// moved with real input, texts and file bytes checked.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

#include "app_driver.h"
#include "designed_layout.h"
#include "resource.h"
#include "run_process.h"
#include "files/save_file.h"
#include "save_fixtures.h"
#include "stand_in_game.h"
#include "test_files.h"

namespace {

RECT windowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

::testing::AssertionResult rectAt(HWND window, int left, int top) {
  const RECT r = windowRect(window);
  if (r.left == left && r.top == top) return ::testing::AssertionSuccess();
  POINT pointer{};
  GetCursorPos(&pointer);
  return ::testing::AssertionFailure() << "window at (" << r.left << ", " << r.top << "), wanted (" << left << ", "
                                       << top << "); pointer at (" << pointer.x << ", " << pointer.y << ")";
}

POINT centreOf(HWND control) {
  const RECT r = windowRect(control);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

HWND focusOf(const RunningApp& app) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(app.process.dwThreadId, &info);
  return info.hwndFocus;
}

void clickWithPointer(HWND control) {
  const POINT p = centreOf(control);
  movePointerTo(p.x, p.y);
  leftButton(true);
  leftButton(false);
}

struct AppTest : ::testing::Test {
  RunningApp app;
  void SetUp() override {
    app = launchApp();
    ASSERT_NE(app.window, nullptr) << "saveedit.exe showed no window";
    SetForegroundWindow(app.window);
  }
  void TearDown() override { closeApp(app); }
  HWND item(int id) const { return GetDlgItem(app.window, id); }
};

TEST_F(AppTest, FirstShowLayoutAndLooks) {
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const RECT r = windowRect(app.window);
  EXPECT_EQ(r.left, (screenWidth - 312) / 2);
  EXPECT_EQ(r.top, (screenHeight - 223) / 2);
  if (screenWidth == 1024 && screenHeight == 768) {
    EXPECT_EQ(r.left, 356);
    EXPECT_EQ(r.top, 272);
  }
  EXPECT_EQ(r.right - r.left, 312);
  EXPECT_EQ(r.bottom - r.top, 223);
  EXPECT_EQ(windowText(app.window), utf8ToWide(u8"《星砂奇谭单机版》存档修改器BETA"));

  const LONG style = GetWindowLongW(app.window, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_TRUE(GetWindowLongW(app.window, GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(app.window, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 230);
  EXPECT_TRUE(flags & LWA_ALPHA);
  EXPECT_TRUE(GetClassLongPtrW(app.window, GCL_STYLE) & CS_DBLCLKS);
  // The program file carries the icon (the window takes it from there; Wine
  // answers no icon queries across processes): 32 x 32, an orange-red ground with a white S.
  HICON icon = nullptr;
  ASSERT_EQ(ExtractIconExW(builtProgram("saveedit").wstring().c_str(), 0, &icon, nullptr, 1), 1u);
  ICONINFO iconInfo{};
  ASSERT_TRUE(GetIconInfo(icon, &iconInfo));
  BITMAP bitmap{};
  GetObjectW(iconInfo.hbmColor, sizeof(bitmap), &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 32);
  EXPECT_EQ(bitmap.bmHeight, 32);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, iconInfo.hbmColor);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 77, 0));
  EXPECT_EQ(GetPixel(dc, 16, 6), RGB(255, 255, 255));  // the S's top stroke
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(iconInfo.hbmColor);
  DeleteObject(iconInfo.hbmMask);
  DestroyIcon(icon);

  for (const auto& c : DESIGNED_CONTROLS) {
    HWND control = item(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    RECT cr = windowRect(control);
    MapWindowPoints(nullptr, app.window, reinterpret_cast<POINT*>(&cr), 2);
    EXPECT_EQ(cr.left, c.left) << c.id;
    EXPECT_EQ(cr.top, c.top) << c.id;
    EXPECT_EQ(cr.right - cr.left, c.width) << c.id;
    EXPECT_EQ(cr.bottom - cr.top, c.height) << c.id;
    EXPECT_EQ(windowText(control), utf8ToWide(c.text)) << c.id;
    EXPECT_TRUE(IsWindowVisible(control)) << c.id;
    // Saving and more changes wait for a save.
    EXPECT_EQ(IsWindowEnabled(control) != 0, c.id != IDC_SAVE_BUTTON && c.id != IDC_MORE_BUTTON) << c.id;
  }
  EXPECT_TRUE(GetWindowLongW(item(IDC_MONEY_EDIT), GWL_STYLE) & ES_MULTILINE);
  EXPECT_TRUE(GetWindowLongW(item(IDC_MONEY_EDIT), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(AppTest, TypingEnterTabAndEsc) {
  HWND edit = item(IDC_MONEY_EDIT);
  clickWithPointer(edit);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == edit; }));
  for (WORD vk : {WORD('1'), WORD('2'), WORD('A'), WORD(VK_OEM_MINUS), WORD('3')}) pressKey(vk);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"12-3"; })) << "got " << windowText(edit).size();

  // Pasted text is not filtered.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"abc"));
  EXPECT_EQ(windowText(edit), L"abc");

  pressKey(VK_RETURN);
  EXPECT_TRUE(waitUntil([&] { return windowText(edit) == L"abc\r\n"; }));

  pressKey(VK_TAB);  // on to the next tab stop (the save button is disabled)
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == item(IDC_UPDATE_BUTTON); }));
  pressKey(VK_RETURN);  // Enter on a button clicks nothing and keeps the focus,
  pressKey(VK_TAB, true);  // so Shift+Tab then goes back to the edit box
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == edit; }));
  EXPECT_EQ(windowText(edit), L"abc\r\n");  // Tab inserted nothing

  pressKey(VK_ESCAPE);
  EXPECT_EQ(waitForExit(app), 0);
}

struct SaveScenarioTest : AppTest {
  TempDir dir;
  fs::path folder = dir.path / fs::path(u8"星砂奇谭 存档");
  fs::path save = folder / "Save1.rxdata";

  void SetUp() override {
    fs::create_directory(folder);
    AppTest::SetUp();
  }

  HWND fileNameBox(HWND dialog) {
    HWND box = GetDlgItem(dialog, 0x47C);  // the file name combo box
    return box != nullptr ? box : GetDlgItem(dialog, 0x480);
  }

  // Clicks the open button, types the path into the dialog and confirms it.
  void openThroughDialog(const fs::path& path) {
    clickButton(item(IDC_OPEN_BUTTON));
    HWND dialog = waitForDialog(app);
    ASSERT_NE(dialog, nullptr);
    HWND box = fileNameBox(dialog);
    ASSERT_NE(box, nullptr);
    SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.wstring().c_str()));
    clickButton(GetDlgItem(dialog, IDOK));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }));
  }

  // The game's Data/MapInfos.rxdata in the save's folder.
  void withTheGamesMapNames() {
    fs::create_directories(folder / "Data");
    writeFile(folder / "Data" / "MapInfos.rxdata", readFile(saveFixture("Data/MapInfos.rxdata")));
  }

  // Waits for a message box, checks it and closes it with OK.
  void expectMessage(std::wstring_view text) {
    HWND box = waitForDialog(app);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(messageBoxText(box), text);
    EXPECT_EQ(windowText(box), utf8ToWide(u8"青柚工坊"));
    EXPECT_FALSE(IsWindowEnabled(app.window));  // task-modal: the window takes no input
    clickButton(GetDlgItem(box, IDOK));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
  }
};

TEST_F(SaveScenarioTest, OpenSaveRefuseReopenAndExit) {
  writeFile(save, saveWithField({0x02, 0x2C, 0x01}));
  HWND edit = item(IDC_MONEY_EDIT);

  openThroughDialog(save);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));
  EXPECT_TRUE(IsWindowEnabled(item(IDC_SAVE_BUTTON)));

  const fs::path backup = todaysBackupOf(save);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"40000"));
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(todaysBackupNotice(save));
  ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(item(IDC_SAVE_BUTTON)) != 0; }));
  EXPECT_EQ(readFile(save), saveWithField({0x02, 0x40, 0x9C}));
  EXPECT_EQ(readFile(backup), saveWithField({0x02, 0x2C, 0x01}));

  // A refused amount: the message, the save still open with the text as
  // typed, the button enabled.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"100000000"));
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(utf8ToWide(u8"魔币只能是 0～99999999 之间的整数，只填数字。\r\n您填的是：“100000000”\r\n存档未修改。"));
  EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(item(IDC_SAVE_BUTTON)) != 0; }));
  EXPECT_EQ(windowText(edit), L"100000000");
  EXPECT_EQ(readFile(save), saveWithField({0x02, 0x40, 0x9C}));

  // A refused file.
  const fs::path strange = folder / "Save2.rxdata";
  writeFile(strange, saveWithField({0x80}));  // a negative amount
  openThroughDialog(strange);
  expectMessage(utf8ToWide(u8"无法识别的存档！"));
  const fs::path other = folder / "Save3.rxdata";
  writeFile(other, Bytes{'n', 'o', 'p', 'e'});
  openThroughDialog(other);
  expectMessage(utf8ToWide(u8"无法识别的存档"));

  // The dialog offers the last confirmed path again (it shows the name in
  // its box and opens the folder); Cancel keeps it, and OK alone opens it.
  for (int button : {IDCANCEL, IDOK}) {
    clickButton(item(IDC_OPEN_BUTTON));
    HWND dialog = waitForDialog(app);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(windowText(fileNameBox(dialog)), other.filename().wstring());
    clickButton(GetDlgItem(dialog, button));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); })) << "the dialog stayed open after " << button;
  }
  expectMessage(utf8ToWide(u8"无法识别的存档"));  // the file it offered was opened

  // The exit button with a save open ends the program with 0.
  openThroughDialog(save);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"40000"; }));
  clickButton(item(IDC_EXIT_BUTTON));
  EXPECT_EQ(waitForExit(app), 0);
  EXPECT_EQ(readFile(save), saveWithField({0x02, 0x40, 0x9C}));
}

// As in a dialog, the control that had the focus gets it back when the open
// dialog or a message box closes, so the keys work at once.
TEST_F(SaveScenarioTest, FocusComesBackAfterTheDialogAndAMessage) {
  clickButton(item(IDC_OPEN_BUTTON));
  HWND dialog = waitForDialog(app);
  ASSERT_NE(dialog, nullptr);
  clickButton(GetDlgItem(dialog, IDCANCEL));
  EXPECT_TRUE(waitUntil([&] { return focusOf(app) == item(IDC_OPEN_BUTTON); }));

  writeFile(save, saveWithField({0x02, 0x2C, 0x01}));
  openThroughDialog(save);
  ASSERT_TRUE(waitUntil([&] { return windowText(item(IDC_MONEY_EDIT)) == L"300"; }));
  SendMessageW(item(IDC_MONEY_EDIT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"100000000"));
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(utf8ToWide(u8"魔币只能是 0～99999999 之间的整数，只填数字。\r\n您填的是：“100000000”\r\n存档未修改。"));
  EXPECT_TRUE(waitUntil([&] { return focusOf(app) == item(IDC_SAVE_BUTTON); }));
  pressKey(VK_TAB);  // the save is still open: on to 更多修改…
  EXPECT_TRUE(waitUntil([&] { return focusOf(app) == item(IDC_MORE_BUTTON); }));
  pressKey(VK_ESCAPE);
  EXPECT_EQ(waitForExit(app), 0);
}

// The game saves while the window has the save open: the save command
// writes nothing, closes nothing, and says why, offering to read the save
// again (否 here: all stays as it was). A save that another program holds
// without sharing is named as such.
TEST_F(SaveScenarioTest, SaveChangedOrHeldByAnotherProgram) {
  writeFile(save, saveWithField({0x02, 0x2C, 0x01}));
  HWND edit = item(IDC_MONEY_EDIT);
  openThroughDialog(save);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));

  const Bytes byTheGame = joinBytes({Bytes{0x04, 0x08, 0x7B}, saveWithField({0x02, 0x2C, 0x01})});
  writeFile(save, byTheGame);
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"40000"));
  clickButton(item(IDC_SAVE_BUTTON));
  HWND box = waitForDialog(app);
  ASSERT_NE(box, nullptr) << "no question";
  EXPECT_EQ(messageBoxText(box), utf8ToWide(u8"存档已被其他程序修改（例如游戏存了档），这次没有写入。\r\n"
                                            u8"还没有保存的修改都保留着。\r\n\r\n要重新读取存档，并把这些修改保留在它上面吗？"));
  clickButton(GetDlgItem(box, IDNO));
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
  EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(item(IDC_SAVE_BUTTON)) != 0; }));
  EXPECT_EQ(windowText(edit), L"40000");
  EXPECT_EQ(readFile(save), byTheGame);
  EXPECT_FALSE(fs::exists(todaysBackupOf(save)));

  HANDLE held = CreateFileW(save.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  openThroughDialog(save);
  expectMessage(utf8ToWide(u8"无法打开存档（文件只读或正被其他程序使用）！"));
  CloseHandle(held);
  EXPECT_EQ(readFile(save), byTheGame);
}

// The amount saved is the amount shown: a text that is not one whole
// number (typed, pasted, or typed over two lines with Enter) is refused in
// a message that names it, the file left byte for byte as it was and the
// save open with the text as typed. After Enter the box shows its first
// line, the number that would be saved, not the empty line below it.
TEST_F(SaveScenarioTest, OnlyTheWholeNumberShownIsSaved) {
  const Bytes original = saveWithField({0x02, 0x2C, 0x01});
  writeFile(save, original);
  HWND edit = item(IDC_MONEY_EDIT);
  openThroughDialog(save);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));
  const std::wstring summary = windowText(item(IDC_SUMMARY_FILE));
  ASSERT_FALSE(summary.empty());
  const auto type = [&](std::initializer_list<WORD> keys) {
    for (WORD vk : keys) pressKey(vk);
  };
  const struct {
    const char* what;
    std::function<void()> enter;
    std::wstring shown;
  } cases[] = {
      {"999-9 typed", [&] { type({'9', '9', '9', VK_OEM_MINUS, '9'}); }, L"999-9"},
      {"1,000,000 pasted",
       [&] { SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"1,000,000")); }, L"1,000,000"},
      {"50000, Enter, 7 typed",
       [&] {
         type({'5', '0', '0', '0', '0', VK_RETURN});
         ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"50000\r\n"; }));
         SendMessageW(app.window, WM_NULL, 0, 0);  // the key's handling has ended
         EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the box shows the empty line";
         type({'7'});
       },
       L"50000\r\n7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clickWithPointer(edit);
    ASSERT_TRUE(waitUntil([&] { return focusOf(app) == edit; }));
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    c.enter();
    ASSERT_TRUE(waitUntil([&] { return windowText(edit) == c.shown; })) << windowText(edit).size();
    clickButton(item(IDC_SAVE_BUTTON));
    expectMessage(utf8ToWide(u8"魔币只能是 0～99999999 之间的整数，只填数字。\r\n您填的是：“") + c.shown +
                  utf8ToWide(u8"”\r\n存档未修改。"));
    EXPECT_TRUE(readFile(save) == original);
    EXPECT_FALSE(fs::exists(todaysBackupOf(save)));
    EXPECT_TRUE(waitUntil([&] { return IsWindowEnabled(item(IDC_SAVE_BUTTON)) != 0; }));
    EXPECT_EQ(windowText(edit), c.shown);  // the save is still open, the text as typed
    EXPECT_EQ(windowText(item(IDC_SUMMARY_FILE)), summary);
  }

  // A line break typed in front of the number: the box shows the number's
  // line, not the empty one above it, and that number is what is saved.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"500"));
  clickWithPointer(edit);
  ASSERT_TRUE(waitUntil([&] { return focusOf(app) == edit; }));
  type({VK_HOME, VK_RETURN});
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"\r\n500"; }));
  SendMessageW(app.window, WM_NULL, 0, 0);  // the key's handling has ended
  EXPECT_EQ(SendMessageW(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 1) << "the box shows the empty line";
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(todaysBackupNotice(save));
  EXPECT_TRUE(waitUntil([&] { return readFile(save) == saveWithField({0x02, 0xF4, 0x01}); }));
}

HWND captureOf(const RunningApp& app) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  GetGUIThreadInfo(app.process.dwThreadId, &info);
  return info.hwndCapture;
}

TEST_F(AppTest, DragByTheBodyOnly) {
  SetWindowPos(app.window, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(waitUntil([&] { return bool(rectAt(app.window, 300, 200)); }));

  movePointerTo(500, 400);
  leftButton(true);
  // The press reads the pointer when it is handled: move only after that.
  ASSERT_TRUE(waitUntil([&] { return captureOf(app) == app.window; }));
  movePointerTo(520, 390);
  waitUntil([&] { return bool(rectAt(app.window, 320, 190)); });
  EXPECT_TRUE(rectAt(app.window, 320, 190));
  leftButton(false);
  ASSERT_TRUE(waitUntil([&] { return captureOf(app) == nullptr; }));
  movePointerTo(560, 430);

  // Presses on the labels and on a button start no drag.
  for (int id : {IDC_MONEY_LABEL, IDC_BETA_LABEL, IDC_EXIT_BUTTON}) {
    const POINT p = centreOf(item(id));
    movePointerTo(p.x, p.y);
    leftButton(true);
    movePointerTo(p.x + 5, p.y + 60);  // off the control, so the button is not clicked
    leftButton(false);
  }

  // Nor does a press on the disabled save button, which Windows hands to the
  // window: had it started a drag, the move to the credit label would carry
  // the window along, and the last drag below would not land where it must.
  ASSERT_FALSE(IsWindowEnabled(item(IDC_SAVE_BUTTON)));
  const POINT onSave = centreOf(item(IDC_SAVE_BUTTON));
  const POINT onCredit = centreOf(item(IDC_CREDIT_LABEL));
  ASSERT_TRUE(onSave.x != onCredit.x && onSave.y != onCredit.y);
  movePointerTo(onSave.x, onSave.y);
  leftButton(true);
  movePointerTo(onCredit.x, onCredit.y);
  leftButton(false);

  // A last drag by the body, by (10, 10). Input is handled in order, so had
  // anything before moved the window, it would not land here.
  POINT body{150, 130};  // client point clear of every control
  ClientToScreen(app.window, &body);
  movePointerTo(body.x, body.y);
  leftButton(true);
  ASSERT_TRUE(waitUntil([&] { return captureOf(app) == app.window; }));
  movePointerTo(body.x + 10, body.y + 10);
  waitUntil([&] { return bool(rectAt(app.window, 330, 200)); });
  EXPECT_TRUE(rectAt(app.window, 330, 200));
  leftButton(false);
  ASSERT_TRUE(waitUntil([&] { return captureOf(app) == nullptr; }));
  EXPECT_TRUE(rectAt(app.window, 330, 200));
  EXPECT_EQ(WaitForSingleObject(app.process.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // exit was not clicked
}

// The hand over the two labels that invite a press, the arrow over the other
// label and over the body. (Cursor handles are the program's own, so they are
// compared with each other, not with this process's.)
TEST_F(AppTest, HandPointerOverTheLinkLabels) {
  auto cursorOver = [&](POINT p, HCURSOR previous) {
    movePointerTo(p.x, p.y);
    HCURSOR shown = nullptr;
    waitUntil([&] {
      CURSORINFO info{};
      info.cbSize = sizeof(info);
      GetCursorInfo(&info);
      shown = info.hCursor;
      return shown != previous;
    }, 5);
    return shown;
  };
  POINT body{150, 130};
  ClientToScreen(app.window, &body);
  const HCURSOR arrow = cursorOver(body, nullptr);
  const HCURSOR credit = cursorOver(centreOf(item(IDC_CREDIT_LABEL)), arrow);
  const HCURSOR label = cursorOver(centreOf(item(IDC_MONEY_LABEL)), credit);
  const HCURSOR beta = cursorOver(centreOf(item(IDC_BETA_LABEL)), label);
  EXPECT_NE(arrow, nullptr);
  EXPECT_NE(credit, arrow);
  EXPECT_EQ(beta, credit);
  EXPECT_EQ(label, arrow);
}

TEST_F(AppTest, LinksOpenTheirAddresses) {
  const char* script = std::getenv("SAVEEDIT_RECORD_BROWSER");
  const char* log = std::getenv("SAVEEDIT_BROWSER_LOG");
  if (script == nullptr || log == nullptr) GTEST_SKIP() << "run through CTest to record the browser";
  // The log is written by a Unix script; Wine shows the Unix root as Z:.
  std::wstring logPath = L"Z:" + utf8ToWide(std::u8string(reinterpret_cast<const char8_t*>(log)));
  for (auto& c : logPath) if (c == L'/') c = L'\\';
  DeleteFileW(logPath.c_str());
  const std::wstring browsers = utf8ToWide(std::u8string(reinterpret_cast<const char8_t*>(script)));
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers", REG_SZ,
                            browsers.c_str(), static_cast<DWORD>((browsers.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);

  auto lines = [&] {
    std::vector<std::string> out;
    std::ifstream in{fs::path(logPath)};
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::string forum = "https://forum.qingyou.example/";
  const std::string site = "https://www.qingyou.example/?byi";

  clickButton(item(IDC_UPDATE_BUTTON));
  ASSERT_TRUE(waitUntil([&] { return lines().size() == 1; }));
  EXPECT_EQ(lines()[0], forum);  // a host alone reaches the browser with its "/"

  // The credit label opens on the press, before the release.
  const POINT p = centreOf(item(IDC_CREDIT_LABEL));
  movePointerTo(p.x, p.y);
  leftButton(true);
  ASSERT_TRUE(waitUntil([&] { return lines().size() == 2; }));
  EXPECT_EQ(lines()[1], site);
  leftButton(false);

  // A double click opens it once more, not twice.
  leftButton(true);
  leftButton(false);
  leftButton(true);
  leftButton(false);
  clickButton(item(IDC_UPDATE_BUTTON));
  ASSERT_TRUE(waitUntil([&] { return lines().size() >= 4; }));
  std::vector<std::string> got = lines();
  EXPECT_EQ(std::count(got.begin(), got.end(), site), 2);
  EXPECT_EQ(std::count(got.begin(), got.end(), forum), 2);
  RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\Wine\\WineBrowser", L"Browsers");
}

// A file's last change in local time, as people read it: "2026-12-13 12:20:00".
std::wstring localChangeTime(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data);
  FILETIME local{};
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &t);
  wchar_t text[32];
  swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return text;
}

// The open dialog's panel shows the summary of the save the selection moves
// to in three lines of static texts; on a file that is no save, why, and
// nothing of the save before.
TEST_F(SaveScenarioTest, OpenDialogPreviewsTheSelectedFile) {
  writeFile(save, readFile(saveFixture("gold_300.rxdata")));
  withTheGamesMapNames();
  writeFile(folder / "Save2.rxdata", Bytes{'n', 'o', 'p', 'e'});
  clickButton(item(IDC_OPEN_BUTTON));
  HWND dialog = waitForDialog(app);
  ASSERT_NE(dialog, nullptr);
  // Into the folder: its path as the file name, then OK.
  SendMessageW(fileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.wstring().c_str()));
  clickButton(GetDlgItem(dialog, IDOK));
  HWND list = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    list = childWith(dialog, [](HWND child) { return classOf(child) == L"SysListView32"; });
    return list != nullptr && SendMessageW(list, 0x1004 /* LVM_GETITEMCOUNT */, 0, 0) == 3;  // Data\ and two saves
  }));
  HWND lines[3];
  for (int i = 0; i < 3; ++i) {
    lines[i] = childById(dialog, IDC_PREVIEW_FIRST_LINE + i);
    ASSERT_NE(lines[i], nullptr) << i;
  }
  EXPECT_EQ(childById(dialog, IDC_PREVIEW_FIRST_LINE + 3), nullptr);

  PostMessageW(list, WM_KEYDOWN, VK_HOME, 0);  // the Data folder: nothing to show
  PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);  // Save1.rxdata
  const std::wstring expected[] = {
      utf8ToWide(u8"魔币：300 · 游戏时间：01:02:05 · 存档次数：7 · 步数：4321"),
      utf8ToWide(u8"地图：3 幽暗森林 · 修改时间：") + localChangeTime(save),
      utf8ToWide(u8"队伍：阿尔西斯 Lv12、巴兹 Lv10"),
  };
  ASSERT_TRUE(waitUntil([&] { return windowText(lines[0]) == expected[0]; })) << windowText(lines[0]).size();
  for (int i = 1; i < 3; ++i) EXPECT_EQ(windowText(lines[i]), expected[i]) << i;

  PostMessageW(list, WM_KEYDOWN, VK_DOWN, 0);  // Save2.rxdata, no save
  ASSERT_TRUE(waitUntil([&] { return windowText(lines[0]) == utf8ToWide(u8"无法识别的存档"); }));
  for (int i = 1; i < 3; ++i) EXPECT_EQ(windowText(lines[i]), L"") << i;
  clickButton(GetDlgItem(dialog, IDCANCEL));
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));
}

// With a save open, the window shows its summary in one-line labels in its
// free space, the open file named first, each whole in its tooltip. A save
// that makes the day's backup says so in a message; a later one says
// "已保存" with the new time in the summary alone. Closed, they are empty.
TEST_F(SaveScenarioTest, WindowShowsTheOpenSavesSummary) {
  writeFile(save, readFile(saveFixture("gold_300.rxdata")));
  makeOlder(save, 2);
  withTheGamesMapNames();
  openThroughDialog(save);
  HWND edit = item(IDC_MONEY_EDIT);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));
  const std::wstring changedAtOpen = utf8ToWide(u8"修改时间：") + localChangeTime(save);
  const struct {
    int id;
    std::wstring text;
  } labels[] = {
      {IDC_SUMMARY_FILE, utf8ToWide(u8"Save1.rxdata · 01:02:05 · 幽暗森林")},
      {IDC_SUMMARY_CHANGED, changedAtOpen},
      {IDC_SUMMARY_GAME, L""},
      {IDC_SUMMARY_PARTY, utf8ToWide(u8"队伍：阿尔西斯 Lv12、巴兹 Lv10")},
      {IDC_SUMMARY_COUNTS, utf8ToWide(u8"存档次数：7 · 步数：4321")},
  };
  for (const auto& label : labels) {
    HWND control = item(label.id);
    ASSERT_NE(control, nullptr) << label.id;
    EXPECT_EQ(classOf(control), L"Static");
    EXPECT_EQ(windowText(control), label.text) << label.id;
    EXPECT_EQ(toolTipText(app.window, label.id), label.text) << label.id;
  }

  const std::wstring saved = utf8ToWide(u8" 已保存");
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"40000"));
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(todaysBackupNotice(save));
  EXPECT_TRUE(waitUntil([&] {
    return windowText(item(IDC_SUMMARY_CHANGED)) == utf8ToWide(u8"修改时间：") + localChangeTime(save) + saved;
  })) << "got " << windowText(item(IDC_SUMMARY_CHANGED)).size();
  EXPECT_NE(windowText(item(IDC_SUMMARY_CHANGED)), changedAtOpen + saved);  // the new time
  EXPECT_EQ(windowText(item(IDC_SUMMARY_FILE)), labels[0].text);

  // The day's second save: no backup, no message. The write comes before
  // any message and the button is enabled after it: with both seen, a
  // message would be on the screen.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"123"));
  clickButton(item(IDC_SAVE_BUTTON));
  const Bytes with123 = readFile(saveFixture("gold_123.rxdata"));
  ASSERT_TRUE(waitUntil([&] { return readFile(save) == with123 && IsWindowEnabled(item(IDC_SAVE_BUTTON)); }));
  EXPECT_EQ(findDialog(app), nullptr);
  const std::wstring changedNow = utf8ToWide(u8"修改时间：") + localChangeTime(save) + saved;
  EXPECT_TRUE(waitUntil([&] { return windowText(item(IDC_SUMMARY_CHANGED)) == changedNow; }));
  EXPECT_EQ(toolTipText(app.window, IDC_SUMMARY_CHANGED), changedNow);

  // A refused amount closes nothing: the summary stays.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"100000000"));
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(utf8ToWide(u8"魔币只能是 0～99999999 之间的整数，只填数字。\r\n您填的是：“100000000”\r\n存档未修改。"));
  SendMessageW(app.window, WM_NULL, 0, 0);
  EXPECT_EQ(windowText(item(IDC_SUMMARY_FILE)), labels[0].text);
  EXPECT_EQ(windowText(item(IDC_SUMMARY_CHANGED)), changedNow);
}

// The game running from the save's folder while the save is opened: said
// once, in the summary's own line (no message), whole in its tooltip under
// the pointer; gone once the save is written after the game has ended.
TEST_F(SaveScenarioTest, SaysWhenTheGameRuns) {
  writeFile(save, readFile(saveFixture("gold_300.rxdata")));
  StandInGame game(folder);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(waitUntil([&] { return programRunningIn(pathText(folder)); }));
  openThroughDialog(save);
  HWND edit = item(IDC_MONEY_EDIT);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));
  const std::wstring warning = utf8ToWide(u8"游戏正在运行：请在游戏里读取这个存档后再存档，否则游戏会盖掉这次修改。");
  EXPECT_TRUE(waitUntil([&] { return windowText(item(IDC_SUMMARY_GAME)) == warning; }));
  EXPECT_EQ(findDialog(app), nullptr);
  for (int id : {IDC_SUMMARY_FILE, IDC_SUMMARY_COUNTS, IDC_SUMMARY_PARTY, IDC_SUMMARY_CHANGED}) {
    EXPECT_EQ(windowText(item(id)).find(warning), std::wstring::npos) << id;
  }
  const POINT p = centreOf(item(IDC_SUMMARY_GAME));
  movePointerTo(p.x, p.y);
  std::wstring shown;
  EXPECT_TRUE(waitUntil([&] { return toolTipShown(app.window, &shown) && shown == warning; }))
      << "shown: " << shown.size();
  // The window of more changes says it too, in its status line.
  clickButton(item(IDC_MORE_BUTTON));
  HWND more = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (more = findAppWindow(app, L"SaveEditMoreWindow")) != nullptr; }));
  EXPECT_TRUE(waitUntil([&] { return windowText(GetDlgItem(more, IDC_MORE_STATUS)) == warning; }));
  SendMessageW(more, WM_CLOSE, 0, 0);
  ASSERT_TRUE(waitUntil([&] { return findAppWindow(app, L"SaveEditMoreWindow") == nullptr; }));

  game.end();
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"40000"));
  clickButton(item(IDC_SAVE_BUTTON));
  expectMessage(todaysBackupNotice(save));
  EXPECT_TRUE(waitUntil([&] { return windowText(item(IDC_SUMMARY_GAME)).empty(); }));
  EXPECT_EQ(toolTipText(app.window, IDC_SUMMARY_GAME), L"");
}

// The restore dialog's columns, and a row of a backup that holds
// gold_<money>.rxdata's summary.
const std::u8string_view BACKUP_COLUMNS[] = {u8"修改时间", u8"魔币", u8"游戏时间", u8"地图", u8"队伍", u8"文件"};
const std::u8string_view PARTY = u8"阿尔西斯 Lv12、巴兹 Lv10";

std::vector<std::wstring> readableRow(const fs::path& backup, const wchar_t* money, std::u8string_view map) {
  return {localChangeTime(backup), money, L"01:02:05", utf8ToWide(map), utf8ToWide(PARTY), backup.filename().wstring()};
}

struct RestoreTest : SaveScenarioTest {
  // The restore dialog, once open: its caption, buttons and place, and the
  // save it names; its list, with `selected` (the newest backup that can be
  // restored) selected.
  HWND waitForRestoreDialog(HWND& list, int selected = 0) {
    HWND dialog = waitForDialog(app);
    if (dialog == nullptr) return nullptr;
    EXPECT_EQ(windowText(dialog), utf8ToWide(u8"从备份还原"));
    EXPECT_EQ(windowText(GetDlgItem(dialog, IDOK)), utf8ToWide(u8"还原"));
    EXPECT_EQ(windowText(GetDlgItem(dialog, IDCANCEL)), utf8ToWide(u8"取消"));
    EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_RESTORE_SAVE)), utf8ToWide(u8"存档：") + save.wstring());
    const RECT r = windowRect(dialog);
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= GetSystemMetrics(SM_CXSCREEN) &&
                r.bottom <= GetSystemMetrics(SM_CYSCREEN));
    list = GetDlgItem(dialog, IDC_RESTORE_LIST);
    EXPECT_EQ(classOf(list), L"SysListView32");
    std::vector<std::wstring> columns;
    for (std::u8string_view title : BACKUP_COLUMNS) columns.push_back(utf8ToWide(title));
    EXPECT_EQ(listViewColumnTitles(list), columns);
    EXPECT_EQ(listViewSelectedRow(list), selected);
    return dialog;
  }

  // Waits for a message box and checks it; closed with `button`.
  void answerMessage(std::wstring_view text, int button) {
    HWND box = waitForDialog(app);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(messageBoxText(box), text);
    EXPECT_EQ(windowText(box), utf8ToWide(u8"青柚工坊"));
    clickButton(GetDlgItem(box, button));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
  }

  // The message that closes a restore; the name under which the save was
  // kept, from its last line, when it names one.
  std::wstring restoredMessage(const fs::path& backup) {
    HWND box = waitForDialog(app);
    if (box == nullptr) return L"";
    const std::wstring told = messageBoxText(box);
    const std::wstring restored = utf8ToWide(u8"已从备份还原：\r\n") + backup.wstring();
    EXPECT_EQ(told.substr(0, restored.size()), restored);
    clickButton(GetDlgItem(box, IDOK));
    EXPECT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    return told.substr(restored.size());
  }
};

// From the window's menu, "从备份还原…" lists the open save's backups,
// newest first, in columns; choosing one restores it, the save as it was
// kept as a further backup, and says where; the window then shows the
// restored save.
TEST_F(RestoreTest, RestoreFromABackupThroughTheMenu) {
  const Bytes now = readFile(saveFixture("gold_70000.rxdata"));
  writeFile(save, now);
  const fs::path older = folder / "Save1.rxdata.BAK5";
  const fs::path newer = folder / "Save1.rxdata.BAK5-2";
  writeFile(older, readFile(saveFixture("gold_300.rxdata")));
  writeFile(newer, readFile(saveFixture("gold_123.rxdata")));
  makeOlder(older, 40);
  makeOlder(newer, 10);
  withTheGamesMapNames();
  HWND edit = item(IDC_MONEY_EDIT);
  openThroughDialog(save);
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"70000"; }));

  PostMessageW(app.window, WM_SYSCOMMAND, IDM_RESTORE, 0);
  HWND list = nullptr;
  HWND dialog = waitForRestoreDialog(list);
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::vector<std::wstring>> rows{readableRow(newer, L"123", u8"幽暗森林"),
                                                    readableRow(older, L"300", u8"幽暗森林")};
  EXPECT_EQ(listViewRows(list), rows);
  selectListViewRow(list, 1);  // the older one
  clickButton(GetDlgItem(dialog, IDOK));
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));

  const std::wstring kept = restoredMessage(older);
  const std::wstring keptAs = utf8ToWide(u8"\r\n原来的存档已另存为：\r\n");
  ASSERT_EQ(kept.substr(0, keptAs.size()), keptAs);
  EXPECT_EQ(readFile(kept.substr(keptAs.size())), now);
  EXPECT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));
  EXPECT_EQ(readFile(save), readFile(saveFixture("gold_300.rxdata")));
  EXPECT_EQ(readFile(older), readFile(saveFixture("gold_300.rxdata")));
}

// A damaged save with backups beside it: the open asks once, the refusal
// and the offer together. 否 leaves the save closed and opens nothing. 是
// lists the backups, one that cannot be restored with why; choosing it, or
// nothing, is refused and the dialog stays open; the good one is restored,
// the damaged save kept, and the window shows the restored save.
TEST_F(RestoreTest, ADamagedSaveOffersItsBackups) {
  const Bytes whole = readFile(saveFixture("gold_70000.rxdata"));
  const Bytes damaged = firstBytes(whole, whole.size() / 2);
  writeFile(save, damaged);
  const fs::path good = folder / "Save1.rxdata.BAK5";
  const fs::path cutShort = folder / "Save1.rxdata.BAK6";
  writeFile(good, readFile(saveFixture("gold_300.rxdata")));
  const Bytes other = readFile(saveFixture("gold_123.rxdata"));
  writeFile(cutShort, firstBytes(other, other.size() / 2));
  makeOlder(good, 40);
  makeOlder(cutShort, 10);
  writeFile(folder / "Save2.rxdata", other);
  HWND edit = item(IDC_MONEY_EDIT);
  openThroughDialog(folder / "Save2.rxdata");
  ASSERT_TRUE(waitUntil([&] { return windowText(edit) == L"123"; }));

  const std::wstring question =
      utf8ToWide(u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它，不能修改！\r\n\r\n这个存档有备份，要从备份还原吗？");
  openThroughDialog(save);
  {
    HWND box = waitForDialog(app);
    ASSERT_NE(box, nullptr);
    for (int button : {IDYES, IDNO}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(box, button))) << button;
  }
  answerMessage(question, IDNO);
  EXPECT_TRUE(waitUntil([&] { return windowText(edit).empty() && windowText(item(IDC_SUMMARY_FILE)).empty(); }));
  // Had 否 opened anything, the open dialog would not be the next dialog.
  openThroughDialog(save);
  answerMessage(question, IDYES);

  HWND list = nullptr;
  HWND dialog = waitForRestoreDialog(list, 1);  // the newest cannot be restored
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::vector<std::wstring>> rows{
      {localChangeTime(cutShort), utf8ToWide(u8"存档已损坏（不完整或有错误的数据），游戏也无法读取它"), L"", L"", L"",
       cutShort.filename().wstring()},
      readableRow(good, L"300", u8"3"),  // no game data beside the save: the map's number
  };
  EXPECT_EQ(listViewRows(list), rows);

  const struct { const char* what; int row; } refused[] = {{"the damaged backup", 0}, {"no row", -1}};
  for (const auto& choice : refused) {
    SCOPED_TRACE(choice.what);
    selectListViewRow(list, choice.row);
    clickButton(GetDlgItem(dialog, IDOK));
    HWND box = waitForDialogOtherThan(app, dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(messageBoxText(box), utf8ToWide(u8"这个备份已损坏或不是本游戏的存档，不能用来还原。"));
    EXPECT_EQ(windowText(box), utf8ToWide(u8"青柚工坊"));
    clickButton(GetDlgItem(box, IDOK));
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }));
    EXPECT_TRUE(IsWindowVisible(dialog));
  }
  EXPECT_EQ(readFile(save), damaged);

  selectListViewRow(list, 1);
  clickButton(GetDlgItem(dialog, IDOK));
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));
  const std::wstring kept = restoredMessage(good);
  const std::wstring keptAs = utf8ToWide(u8"\r\n原来的存档已另存为：\r\n") + save.wstring() + L".BAK";
  ASSERT_EQ(kept.substr(0, keptAs.size()), keptAs);
  EXPECT_EQ(readFile(kept.substr(kept.rfind(L'\n') + 1)), damaged);
  EXPECT_EQ(readFile(save), readFile(saveFixture("gold_300.rxdata")));
  EXPECT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; }));
}

// With no save open, "从备份还原…" asks for a save or one of its backups;
// a backup stands for its save, here one that is gone. Its backups are
// listed, a double-click on one restores it, and nothing is kept.
TEST_F(RestoreTest, ASaveThatIsGoneFromOneOfItsBackups) {
  const fs::path older = folder / "Save1.rxdata.BAK7";
  const fs::path newer = folder / "Save1.rxdata.BAK8";
  writeFile(older, readFile(saveFixture("gold_123.rxdata")));
  writeFile(newer, readFile(saveFixture("gold_300.rxdata")));
  makeOlder(older, 20);
  makeOlder(newer, 3);

  PostMessageW(app.window, WM_SYSCOMMAND, IDM_RESTORE, 0);
  HWND open = waitForDialog(app);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(windowText(open), utf8ToWide(u8"从备份还原：选择存档或它的备份"));
  HWND types = GetDlgItem(open, 0x470);  // the file type combo box
  ASSERT_EQ(SendMessageW(types, CB_GETCOUNT, 0, 0), 2);
  const std::u8string_view entries[] = {u8"星砂奇谭的游戏存档", u8"存档的备份"};
  for (int i = 0; i < 2; ++i) {
    wchar_t text[256] = L"";
    SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(text, utf8ToWide(entries[i])) << i;
  }
  SendMessageW(fileNameBox(open), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(newer.wstring().c_str()));
  clickButton(GetDlgItem(open, IDOK));
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(open); }));

  HWND list = nullptr;
  HWND dialog = waitForRestoreDialog(list);
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::vector<std::wstring>> rows{readableRow(newer, L"300", u8"3"), readableRow(older, L"123", u8"3")};
  EXPECT_EQ(listViewRows(list), rows);
  EXPECT_EQ(windowText(GetDlgItem(dialog, IDC_RESTORE_HINT)),
            utf8ToWide(u8"选择要还原的备份。存档已经不在了，选中的备份会复制一份放回它的位置。"));
  const RECT row = listViewRowRect(list, 1);
  movePointerTo(row.left + 20, (row.top + row.bottom) / 2);
  for (bool down : {true, false, true, false}) leftButton(down);
  ASSERT_TRUE(waitUntil([&] { return !IsWindow(dialog); }));

  EXPECT_EQ(restoredMessage(older), L"");  // no kept copy to name
  EXPECT_EQ(readFile(save), readFile(saveFixture("gold_123.rxdata")));
  EXPECT_TRUE(waitUntil([&] { return windowText(item(IDC_MONEY_EDIT)) == L"123"; }));
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<fs::path>{"Save1.rxdata", "Save1.rxdata.BAK7", "Save1.rxdata.BAK8"}));
}

// saveedit.exe PATH (Explorer's "Open with", a save dropped onto the
// program) opens that save at start, a relative PATH taken against the
// folder it was started in; a file that is no save gets the open button's
// message.
TEST(StartWithAPath, OpensTheSaveNamed) {
  TempDir dir;
  const fs::path folder = dir.path / fs::path(u8"星砂奇谭 存档");
  fs::create_directory(folder);
  writeFile(folder / "Save1.rxdata", readFile(saveFixture("gold_300.rxdata")));
  writeFile(folder / "Save2.rxdata", Bytes{'n', 'o', 'p', 'e'});
  const struct { const char* what; std::wstring argument; fs::path startIn; } cases[] = {
      {"a full path", (folder / "Save1.rxdata").wstring(), {}},
      {"a relative path", L"Save1.rxdata", folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunningApp app = launchApp(c.argument, c.startIn);
    ASSERT_NE(app.window, nullptr);
    HWND edit = GetDlgItem(app.window, IDC_MONEY_EDIT);
    EXPECT_TRUE(waitUntil([&] { return windowText(edit) == L"300"; })) << windowText(edit).size();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(app.window, IDC_SAVE_BUTTON)));
    PostMessageW(app.window, WM_CLOSE, 0, 0);
    EXPECT_EQ(waitForExit(app), 0);
    closeApp(app);
  }
  RunningApp app = launchApp((folder / "Save2.rxdata").wstring());
  ASSERT_NE(app.window, nullptr);
  HWND box = waitForDialog(app);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(messageBoxText(box), utf8ToWide(u8"无法识别的存档"));
  clickButton(GetDlgItem(box, IDOK));
  EXPECT_TRUE(waitUntil([&] { return !IsWindow(box); }));
  PostMessageW(app.window, WM_CLOSE, 0, 0);
  EXPECT_EQ(waitForExit(app), 0);
  closeApp(app);
}

}  // namespace
