#pragma once
// The window's EditorView as a console run plays it: the money edit box is
// a text, the open dialog answers with the path from the command line, and
// messages go to standard error.
#include "session/editor_view.h"
#include "text/text.h"

struct ConsoleSession {
  Text path;
  Text moneyText;
};

EditorView consoleView(ConsoleSession& session);
