#include "console_view.h"

#include "console_output.h"
#include "files/save_file.h"

EditorView consoleView(ConsoleSession& session) {
  EditorView view;
  view.askOpenPath = [&session]() -> std::optional<Text> { return session.path; };
  view.moneyText = [&session] { return session.moneyText; };
  view.setMoneyText = [&session](const Text& text) { session.moneyText = text; };
  view.setSaveEnabled = [](bool) {};
  view.showMessage = [](const Text& text, MessageIcon) { writeMessage(text); };
  // The way back is this tool's own command, with the save as it was named
  // and the backup by its name beside it.
  view.restoreHint = [&session](const Text& backupPath) {
    return "\r\n（也可以用 saveedit-cli restore \"" + session.path + "\" " + nameOf(backupPath) + " 换回。）";
  };
  return view;
}
