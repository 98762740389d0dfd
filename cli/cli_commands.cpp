#include "cli_commands.h"

#include <cstdio>

#include "console_output.h"
#include "editor_state.h"
#include "editor_view.h"
#include "money_reader.h"
#include "money_writer.h"
#include "base/version.h"

namespace {

constexpr char USAGE[] =
    "usage: saveedit-cli show PATH\n"
    "       saveedit-cli set PATH AMOUNT\n"
    "       saveedit-cli --help | --version\n"
    "  show PATH          print the money in the save PATH\n"
    "  set PATH AMOUNT    change the money in the save PATH to AMOUNT, digits 0 to 9 only,\n"
    "                     at most 99999999; the first change of a day backs the save up\n"
    "                     as PATH.BAK<day>\n"
    "  --help             print this text\n"
    "  --version          print the version\n";

// A script's amount: plain decimal digits up to 99999999, nothing else
// (the window's lenient reading of typed text would turn "abc" into 0).
bool isPlainAmount(const Text& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != Text::npos) return false;
  const std::size_t firstSignificant = text.find_first_not_of('0');
  return firstSignificant == Text::npos || text.size() - firstSignificant <= 8;
}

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
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(USAGE, stdout);
    return CLI_OK;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::puts("saveedit-cli " SAVEEDIT_VERSION_TEXT);
    return CLI_OK;
  }
  if (args.size() == 2 && args[0] == "show" && !args[1].empty()) return showMoney(args[1]);
  if (args.size() == 3 && args[0] == "set" && !args[1].empty() && isPlainAmount(args[2])) {
    return setMoney(args[1], args[2]);
  }
  std::fputs(USAGE, stderr);
  return CLI_USAGE;
}
