#include "cli_commands.h"

#include <cstdio>

#include "console_output.h"
#include "editor_state.h"
#include "editor_view.h"
#include "money_reader.h"
#include "money_writer.h"

namespace {

constexpr char USAGE[] =
    "usage: saveedit-cli show PATH\n"
    "       saveedit-cli set PATH AMOUNT\n"
    "  show PATH          print the money in the save PATH\n"
    "  set PATH AMOUNT    change the money in the save PATH to AMOUNT (0 to 99999999);\n"
    "                     the first change of a day backs the save up as PATH.BAK<day>\n";

// The money edit box of the window, played by a text; the open dialog by
// the path from the command line.
struct ConsoleSession {
  Text path;
  Text moneyText;
};

EditorView consoleView(ConsoleSession& session) {
  EditorView view;
  view.askOpenPath = [&session]() -> std::optional<Text> { return session.path; };
  view.moneyText = [&session] { return session.moneyText; };
  view.setMoneyText = [&session](const Text& text) { session.moneyText = text; };
  view.setSaveEnabled = [](bool) {};
  view.showMessage = [](const Text& text, MessageIcon) { writeMessage(text); };
  return view;
}

int showMoney(const Text& path) {
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  onOpenSave(state, view);
  if (!state.saveFile) return CLI_REFUSED;
  std::printf("%s\n", session.moneyText.c_str());
  closeSave(state, view);
  return CLI_OK;
}

int setMoney(const Text& path, const Text& amountText) {
  ConsoleSession session{path, {}};
  const EditorView view = consoleView(session);
  SaveEditorState state;
  onOpenSave(state, view);
  if (!state.saveFile) return CLI_REFUSED;
  session.moneyText = amountText;
  onSaveChanges(state, view);
  if (!state.saveFile) return CLI_REFUSED;  // refused or failed: the command closed the save
  closeSave(state, view);
  return CLI_OK;
}

}  // namespace

int runCli(const std::vector<Text>& args) {
  if (args.size() == 2 && args[0] == "show" && !args[1].empty()) return showMoney(args[1]);
  if (args.size() == 3 && args[0] == "set" && !args[1].empty()) return setMoney(args[1], terminalTextToGbk(args[2]));
  std::fputs(USAGE, stderr);
  return CLI_USAGE;
}
