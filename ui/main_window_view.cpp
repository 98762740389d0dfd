#include "main_window_view.h"

#include <optional>
#include <string>

#include "message_box.h"
#include "more_window.h"
#include "open_dialog.h"
#include "resource.h"
#include "text/wide_text.h"

EditorView mainWindowView(MainWindow& w) {
  HWND window = w.window;
  EditorView view;
  // The open dialog: Save*.rxdata, the save last chosen (the session's path
  // as the player named it) as the initial file name, a preview of the
  // selected save.
  view.askOpenPath = [&w]() -> std::optional<Text> {
    enableMoreWindow(w.window, false);  // the save it shows may be left once a file is chosen
    const std::optional<std::wstring> chosen =
        chooseFileToOpen(w.window, w.fileFilter, textToWide(w.session.state.stored.namedPath));
    enableMoreWindow(w.window, true);
    if (!chosen) return std::nullopt;
    return wideToText(*chosen);
  };
  view.moneyText = [window]() {
    HWND edit = GetDlgItem(window, IDC_MONEY_EDIT);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return wideToText(text);
  };
  view.setMoneyText = [window](const Text& text) {
    SetWindowTextW(GetDlgItem(window, IDC_MONEY_EDIT), textToWide(text).c_str());
  };
  view.setSaveEnabled = [window](bool enabled) {
    EnableWindow(GetDlgItem(window, IDC_SAVE_BUTTON), enabled ? TRUE : FALSE);
  };
  view.showMessage = [window](const Text& text, MessageIcon icon) {
    messageBox(window, text, MB_OK | static_cast<UINT>(icon));
  };
  // A question with 是 and 否, shown and closed as a message is.
  view.askYesNo = [window](const Text& text, MessageIcon icon) {
    return messageBox(window, text, MB_YESNO | static_cast<UINT>(icon)) == IDYES;
  };
  return view;
}
