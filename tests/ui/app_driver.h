#pragma once
// Drives saveedit.exe from another process the way a user would: finding its
// windows, clicking, typing and reading texts through Win32 itself. Every
// wait polls with a generous limit; nothing sleeps for a fixed time.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

// Polls `done` until it holds or `seconds` pass; true when it held.
bool waitUntil(const std::function<bool()>& done, double seconds = 30);

struct RunningApp {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;  // the main window, once shown
};

// Starts saveedit.exe (with `argument` on its command line, when given, in
// the folder `startIn`) and waits for its main window to be visible.
RunningApp launchApp(const std::wstring& argument = {}, const fs::path& startIn = {});
// Waits for the program to end; its exit code, or -1 if it did not end.
int waitForExit(RunningApp& app, double seconds = 30);
// Ends a program that is still running and releases its handles.
void closeApp(RunningApp& app);

// A visible top-level window of the program's thread of the class
// `className`; nullptr when there is none.
HWND findAppWindow(const RunningApp& app, const std::wstring& className);

// A visible top-level dialog (#32770) of the program's thread: a message
// box or the open-file dialog.
HWND findDialog(const RunningApp& app);
HWND waitForDialog(const RunningApp& app);
// One other than `other` (a message box over a dialog that stays open).
HWND waitForDialogOtherThan(const RunningApp& app, HWND other);

// The first window among all of `parent`'s descendants that is `wanted`,
// and the one with the control id `id`.
HWND childWith(HWND parent, const std::function<bool(HWND)>& wanted);
HWND childById(HWND parent, int id);
std::wstring classOf(HWND window);

std::wstring windowText(HWND window);
// The message text of a message box.
std::wstring messageBoxText(HWND box);
// Presses a button by message, without waiting for what it starts.
void clickButton(HWND button);

// A list view (report view) of the program. Its items live in the
// program's memory, where no pointer of this process leads: each request is
// built in that memory, sent, and its answer read back from there.
std::vector<std::wstring> listViewColumnTitles(HWND list);
// Every row, its cells' texts in the columns' order.
std::vector<std::vector<std::wstring>> listViewRows(HWND list);
// The selected row, -1 for none; and every selected row, in order.
int listViewSelectedRow(HWND list);
std::vector<int> listViewSelectedRows(HWND list);
// Selects `row` alone (and gives it the focus mark); -1 selects none.
void selectListViewRow(HWND list, int row);
// Where `row` is on the screen.
RECT listViewRowRect(HWND list, int row);
// A tab control's titles, in order.
std::vector<std::wstring> tabTitles(HWND tabs);

// The display's DPI for programs started from now on (Wine reads LogPixels
// as a program starts).
void setDisplayDpi(DWORD dpi);
// This process reads other programs' windows in physical pixels, whatever
// their DPI: it is per-monitor aware itself.
void readPhysicalPixels();

// Whether `control`'s text fits its rectangle, wrapped at its width as a
// static control wraps it, in the program's font at `dpi`: the default GUI
// font scaled from this process's DPI, as the program scales it. `lineHeight`,
// that font's height, to be checked against a line the program shows.
bool textFitsControl(HWND control, int dpi, LONG* lineHeight = nullptr);

// The text of the tooltip tool `id` of `owner`, from the tooltip window
// that `owner`'s thread made for it (empty when there is none).
std::wstring toolTipText(HWND owner, int id);
// Whether that tooltip is on the screen now, and its text then.
bool toolTipShown(HWND owner, std::wstring* text = nullptr);

// Real input.
void pressKey(WORD virtualKey, bool shift = false, bool control = false);
void leftButton(bool down);
void movePointerTo(int x, int y);

std::wstring utf8ToWide(std::u8string_view text);

// Today's backup of `save` (its first of the day), and the notice the
// program shows when it makes it.
fs::path todaysBackupOf(const fs::path& save);
std::wstring todaysBackupNotice(const fs::path& save);
