#pragma once
// The program's one window: its creation, its handlers, and EditorView on
// its controls. Handlers take no arguments; they work on the one window and
// the one state record of the program.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "session/editor_state.h"
#include "session/editor_view.h"

struct MainWindow {
  HWND window = nullptr;
  std::wstring fileFilter;      // the open dialog's filter, "description\0pattern\0\0"
  std::wstring lastChosenPath;  // the open dialog's initial file name
  int dpi = 96;                 // the DPI the window is laid out for
  HFONT font = nullptr;         // the controls' font at that DPI
  HWND lastFocus = nullptr;     // the control that had the focus last, given it back on activation
  std::wstring pathToOpen;      // a save named on the command line, opened by WM_OPEN_PATH
  HWND summaryTips = nullptr;   // the summary labels' tooltips, their whole texts
};

// Posted to the window to give the focus back once the command that is
// running (and may have disabled the control) has ended.
constexpr UINT WM_RESTORE_FOCUS = WM_APP + 1;
// Posted at start-up to open the save named on the command line.
constexpr UINT WM_OPEN_PATH = WM_APP + 2;

MainWindow& mainWindow();
SaveEditorState& editorState();
const EditorView& editorView();

HWND control(int id);

// Registers the class and creates the window hidden, centred on the primary
// screen, with its controls; nullptr when it cannot be created.
HWND createMainWindow(HINSTANCE instance);

void onWindowCreated();
void onWindowDestroying();
void onExitClicked();
void onDpiChanged(WPARAM wParam, LPARAM lParam);
void onActivate(WPARAM wParam);
void onRestoreFocus();
// After a command: the summary, the button of more changes and that
// window as the command left the save.
void showSaveState();
// Opens the save at `path` as the open button opens a chosen one (the same
// question about changes not yet saved, checks and messages, and the way
// back to a backup when the player asks for it); the open dialog offers it
// next time.
void openSaveAt(const std::wstring& path);
void onOpenPath();
void onFilesDropped(HDROP drop);
// Notes the control that has the focus now, if any; the message loop calls
// it after each message.
void rememberFocus();

// A message box of the program (title 青柚工坊) of `type`, MB_OK,
// MB_YESNOCANCEL...: the button pressed.
int messageBox(const Text& text, UINT type);

// The window procedure's helpers in other files.
void onDrawLabel(const DRAWITEMSTRUCT& item);
bool onSetLabelCursor(HWND under);
void filterMoneyEditTyping(HWND edit);

// Drag-to-move and the web links.
void onBodyLeftDown(LPARAM lParam);
void onBodyMouseMove();
void onBodyLeftUp();
void onCaptureLost();
void onCheckUpdateClicked();
void onCreditPressed();

// The end of the program.
void registerEndOfProgramCleanup();
[[noreturn]] void endProgram(int exitCode);
