#pragma once
// The open save as the program's two windows share it: the session's state
// and the main window's controls as the engine reaches them. The main window
// owns it; the window of more changes is given it at its creation and tells
// its owner, by a message, when it has written the save.
#include <windows.h>

#include "session/editor_state.h"
#include "session/editor_view.h"

struct WindowSession {
  SaveEditorState state;
  EditorView view;
};

// Sent to the main window after the window of more changes wrote the save,
// or had it closed by a refused write: the main window shows the save as
// the write left it (and the window of more changes may close with it).
constexpr UINT WM_SAVE_WRITTEN = WM_APP + 3;
