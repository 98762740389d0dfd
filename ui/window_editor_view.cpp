// EditorView on the real controls. Every text crosses the Windows boundary
// as UTF-16 converted from and to engine text with GB18030 (code page 54936).
#include <windows.h>

#include "main_window.h"
#include "more_window.h"
#include "open_dialog.h"
#include "resource.h"
#include "text/wide_text.h"

namespace {

// The open dialog: Save*.rxdata, the last confirmed path as the initial file
// name, a preview of the selected save.
std::optional<Text> askOpenPath() {
  MainWindow& w = mainWindow();
  enableMoreWindow(false);  // the open command has closed the save it shows
  const std::optional<std::wstring> chosen = chooseFileToOpen(w.fileFilter, w.lastChosenPath);
  enableMoreWindow(true);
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

void showMessage(const Text& text, MessageIcon icon) { messageBox(text, MB_OK | static_cast<UINT>(icon)); }

// A question with 是 and 否, shown and closed as a message is.
bool askYesNo(const Text& text, MessageIcon icon) {
  return messageBox(text, MB_YESNO | static_cast<UINT>(icon)) == IDYES;
}

}  // namespace

// No owner, task-modal: every window of the program waits for it. Closed, it
// leaves no window active where the system picks none (Wine without a window
// manager): the window that was active takes the activation back (the main
// window when none was), and with it the focus.
int messageBox(const Text& text, UINT type) {
  HWND active = GetActiveWindow();
  const int answer = MessageBoxW(nullptr, textToWide(text).c_str(), textToWide(MESSAGE_TITLE).c_str(), type | MB_TASKMODAL);
  if (GetActiveWindow() == nullptr) SetForegroundWindow(active != nullptr && IsWindow(active) ? active : mainWindow().window);
  return answer;
}

const EditorView& editorView() {
  static const EditorView view{askOpenPath, moneyText, setMoneyText, setSaveEnabled, showMessage, askYesNo};
  return view;
}
