#include "console_view.h"

#include "console_output.h"
#include "session/outcome_texts.h"

// Builds an EditorView whose callbacks read and write the ConsoleSession by reference, so the
// session must outlive the view.
EditorView consoleView(ConsoleSession& session) {
  EditorView view;
  view.askOpenPath = [&session]() -> std::optional<Text> { return session.path; };
  view.moneyText = [&session] { return session.moneyText; };
  view.setMoneyText = [&session](const Text& text) { session.moneyText = text; };
  // A console has no save button, so enabling it does nothing.
  view.setSaveEnabled = [](bool) {};
  view.showMessage = [](const Text& text, MessageIcon) { writeMessage(text); };
  // The way back is this tool's own command.
  view.restoreHint = [&session](const Text& backupPath) { return commandLineRestoreHint(session.path, backupPath); };
  return view;
}
