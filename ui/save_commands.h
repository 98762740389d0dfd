#pragma once
// The main window's commands on the save: open it (the button, a file
// dropped, the command line), save the money, restore it from a backup (the
// menu's 从备份还原…, and the way back a refused open offers), and the
// window as each command left the save.
#include <string>

#include "main_window_state.h"

// The button "打开存档": the open dialog, then, once a file is chosen, the
// changes not yet saved settled.
void onOpenClicked(MainWindow& w);
// The button "保存修改": the money written.
void onSaveClicked(MainWindow& w);

// Opens the save at `path` as the open button opens a chosen one (the same
// question about changes not yet saved, checks and messages, and the way
// back to a backup when the player asks for it); the open dialog offers it
// next time.
void openSaveAt(MainWindow& w, const std::wstring& path);

// From the menu: the open save's backups; with no save open, those of a
// save chosen in an open dialog (a backup chosen there stands for its save).
void onRestoreChosen(MainWindow& w);

// After a command: the summary, the button of more changes and that
// window as the command left the save (`anotherSave`: the command opened
// another save than the one shown).
void showSaveState(MainWindow& w, bool anotherSave);
