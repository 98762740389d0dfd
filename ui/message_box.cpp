/*
 * Shows an ownerless, task-modal message box; if nothing is active afterwards, it reactivates the
 * window that was active or the main window.
 */
#include "message_box.h"

#include "session/editor_view.h"
#include "text/wide_text.h"

int messageBox(HWND mainWindow, const Text& text, UINT type) {
  HWND active = GetActiveWindow();
  const int answer = MessageBoxW(nullptr, textToWide(text).c_str(), textToWide(MESSAGE_TITLE).c_str(), type | MB_TASKMODAL);
  if (GetActiveWindow() == nullptr) SetForegroundWindow(active != nullptr && IsWindow(active) ? active : mainWindow);
  return answer;
}
