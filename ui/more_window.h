#pragma once
// The window of more changes, "更多修改 - Save1.rxdata": the open save's
// items, weapons, armours, actors, switches and variables a tab each, in one
// list; a value set on the selected rows, the changes kept until "保存修改"
// writes them all at once. Owned by the main window, open only while a save
// is. The engine (field_edits.h) gives the rows and checks the values; the
// window shows them.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "session/field_edits.h"

struct MoreWindow {
  HWND window = nullptr;
  int dpi = 96;            // the DPI it is laid out for
  HFONT font = nullptr;    // its controls' font at that DPI
  HWND lastFocus = nullptr;  // the control that had the focus, given it back on activation
  std::wstring savePath;   // the save it shows, as the player named it
  FieldEdits edits;
  FieldTab tab = FieldTab::Items;
  std::vector<FieldRow> rows;  // the list's rows as shown
};

MoreWindow& moreWindow();

// The button "更多修改…" and the menus' entry: opens the window on the open
// save, or brings it forward when it is open already.
void openMoreWindow();

// Before the open save is left (another opened, a restore, the program
// ended, the window closed): the changes not yet saved, if any, are saved
// or dropped as the player answers "有 N 项修改还没有保存，要保存吗？".
// False for 取消, and when the save failed: the caller then leaves nothing.
bool settlePendingChanges();

// After a command: the window closes when no save is open any more, else
// shows the save as it is now (another save: its own rows; the same one
// written: the changes not yet saved kept on it).
void moreWindowFollowSave();

// While a dialog of the main window is open (the open dialog, the
// backups'), this window takes no input either: the save it shows may be
// closed or replaced meanwhile.
void enableMoreWindow(bool enabled);

// The window's own keys, from the message loop: Tab and Shift+Tab among
// the controls, Ctrl+Tab and Ctrl+Shift+Tab among the tabs, Ctrl+S saves,
// Enter in the value box sets it, Esc there clears it and elsewhere closes
// the window. True when the key was one of these.
bool handleMoreWindowKey(const MSG& msg);

// The window procedure's helpers in other files.
void createMoreControls(HWND window);
// Places the controls in the client area of `size` at `dpi`, in `font`.
void layoutMoreControls(HWND window, SIZE size, int dpi, HFONT font);
// The outer size of the window at `dpi` when it opens, and the least.
SIZE moreWindowSizeForDpi(int dpi);
SIZE moreWindowMinimumSize(int dpi);
constexpr DWORD MORE_WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

// The list: its columns, its rows' texts as the list asks for them, read-only
// rows in grey.
void addFieldColumns(HWND list);
void fitFieldColumns(HWND list, int dpi);
void onFieldListText(NMLVDISPINFOW& info);
LRESULT onFieldListDraw(NMLVCUSTOMDRAW& draw);
// The keys of the selected rows.
std::vector<FieldKey> selectedFieldKeys(HWND list);
