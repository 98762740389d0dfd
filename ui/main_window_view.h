#pragma once
// EditorView on the main window's controls: the open dialog (the last save
// chosen offered again), the money edit box, the save button, message boxes
// and 是/否 questions. Every text crosses the Windows boundary as UTF-16
// converted from and to engine text with GB18030 (code page 54936).
#include "main_window_state.h"
#include "session/editor_view.h"

// The view of `w`, which it refers to for as long as it lives.
EditorView mainWindowView(MainWindow& w);
