#pragma once
// Drives saveedit.exe from another process the way a user would: finding its
// windows, clicking, typing and reading texts through Win32 itself. Every
// wait polls with a generous limit; nothing sleeps for a fixed time.
#include <windows.h>

#include <functional>
#include <string>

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

// A visible top-level dialog (#32770) of the program's thread: a message
// box or the open-file dialog.
HWND findDialog(const RunningApp& app);
HWND waitForDialog(const RunningApp& app);

std::wstring windowText(HWND window);
// The message text of a message box.
std::wstring messageBoxText(HWND box);
// Presses a button by message, without waiting for what it starts.
void clickButton(HWND button);

// Real input.
void pressKey(WORD virtualKey, bool shift = false);
void leftButton(bool down);
void movePointerTo(int x, int y);

std::wstring utf8ToWide(std::u8string_view text);
