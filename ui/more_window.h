#pragma once
// The window of more changes, "更多修改 - Save1.rxdata": the open save's
// items, weapons, armours, actors, switches and variables a tab each, in one
// list; a value set on the selected rows, the changes kept until "保存修改"
// writes them all at once. Owned by the main window, open only while a save
// is; it edits the session its owner gives it at its creation (the save's
// one model and the changes asked on it are the session's, which the main
// window's money box uses too), and keeps its own state (the tab, the rows
// shown) with it. The engine (field_edits.h, all_fields.h) gives the rows,
// checks the values and writes them; the window shows them.
#include <windows.h>

#include "window_session.h"

// The button "更多修改…" and the menus' entry: opens the window of `owner`
// on the open save of `session`, or brings it forward when it is open
// already.
void openMoreWindow(HWND owner, WindowSession& session);

// Before the open save is left (another opened, a restore, the program
// ended, the window closed): the changes not yet saved in the window of
// `owner`, if any, are saved or dropped as the player answers "有 N 项修改还
// 没有保存，要保存吗？". False for 取消, and when the save failed: the caller
// then leaves nothing.
bool settlePendingChanges(HWND owner);

// After a command of `owner`: its window of more changes closes when no save
// is open any more, else shows the save as it is now: `anotherSave`, one the
// command opened in place of the one shown, with its own rows; else the
// same one (written, or opened again) with the changes not yet saved kept
// on it.
void moreWindowFollowSave(HWND owner, bool anotherSave);

// While a dialog of `owner` is open (the open dialog, the backups'), its
// window of more changes takes no input either: the save it shows may be
// closed or replaced meanwhile.
void enableMoreWindow(HWND owner, bool enabled);

// The window's own keys, from the message loop: Tab and Shift+Tab among
// the controls (an edit box's text selected), Ctrl+Tab and Ctrl+Shift+Tab
// among the tabs, Ctrl+S saves, Enter in the value box sets it, Esc there
// clears it and elsewhere closes the window; in the list a letter or digit
// finds a row, Enter takes its value (or turns a switch), Space turns the
// selected switches, Delete takes their changes back. True when the key
// was one of these.
bool handleMoreWindowKey(const MSG& msg);
