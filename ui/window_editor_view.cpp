// EditorView on the real controls. Every text crosses the Windows boundary
// as UTF-16 converted from and to engine text with GB18030 (code page 54936).
#include <windows.h>

#include "main_window.h"
#include "open_dialog.h"
#include "resource.h"
#include "text/wide_text.h"

namespace {

// The open dialog: Save*.rxdata, the last confirmed path as the initial file
// name, a preview of the selected save.
std::optional<Text> askOpenPath() {
  MainWindow& w = mainWindow();
  const std::optional<std::wstring> chosen = chooseFileToOpen(w.fileFilter, w.lastChosenPath);
  if (!chosen) return std::nullopt;
  w.lastChosenPath = *chosen;
  return wideToText(w.lastChosenPath);
}

Text moneyText() {
  HWND edit = control(IDC_MONEY_EDIT);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return wideToText(text);
}

void setMoneyText(const Text& text) { SetWindowTextW(control(IDC_MONEY_EDIT), textToWide(text).c_str()); }

void setSaveEnabled(bool enabled) { EnableWindow(control(IDC_SAVE_BUTTON), enabled ? TRUE : FALSE); }

// No owner, task-modal: every window of the program waits for it. Closed, it
// leaves no window active where the system picks none (Wine without a window
// manager): the main window takes the activation back, and with it the focus.
void showMessage(const Text& text, MessageIcon icon) {
  MessageBoxW(nullptr, textToWide(text).c_str(), textToWide(MESSAGE_TITLE).c_str(),
              MB_OK | MB_TASKMODAL | static_cast<UINT>(icon));
  if (GetActiveWindow() == nullptr) SetForegroundWindow(mainWindow().window);
}

// A question with 是 and 否, shown and closed as a message is.
bool askYesNo(const Text& text, MessageIcon icon) {
  const int answer = MessageBoxW(nullptr, textToWide(text).c_str(), textToWide(MESSAGE_TITLE).c_str(),
                                 MB_YESNO | MB_TASKMODAL | static_cast<UINT>(icon));
  if (GetActiveWindow() == nullptr) SetForegroundWindow(mainWindow().window);
  return answer == IDYES;
}

}  // namespace

const EditorView& editorView() {
  static const EditorView view{askOpenPath, moneyText, setMoneyText, setSaveEnabled, showMessage, askYesNo};
  return view;
}
