#include "console_view.h"

#include "console_output.h"

EditorView consoleView(ConsoleSession& session) {
  EditorView view;
  view.askOpenPath = [&session]() -> std::optional<Text> { return session.path; };
  view.moneyText = [&session] { return session.moneyText; };
  view.setMoneyText = [&session](const Text& text) { session.moneyText = text; };
  view.setSaveEnabled = [](bool) {};
  view.showMessage = [](const Text& text, MessageIcon) { writeMessage(text); };
  return view;
}
