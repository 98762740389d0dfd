// Moving the window by its body, and the two web links.
#include <windows.h>
#include <shellapi.h>

#include "main_window.h"
#include "summary_labels.h"
#include "text/wide_text.h"

namespace {

// The maker's pages. Placeholders under the reserved .example domain until
// the real addresses are known.
const Text FORUM_HOME_URL = "https://forum.qingyou.example";
const Text SITE_HOME_URL = "https://www.qingyou.example/?byi";

void openWebPage(const Text& address) {
  // The outcome is ignored: a missing browser is not the editor's business.
  ShellExecuteW(nullptr, L"open", textToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void moveWindowTo(int left, int top) {
  SetWindowPos(mainWindow().window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void onBodyLeftDown(LPARAM lParam) {
  // A disabled control passes its presses on to the window: a press on any
  // control is no press on the body. The summary's labels are part of it.
  const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  HWND under = ChildWindowFromPointEx(mainWindow().window, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  if (under != nullptr && under != mainWindow().window && !isSummaryLabel(under)) return;
  SaveEditorState& s = editorState();
  POINT pointer{};
  RECT edges{};
  GetCursorPos(&pointer);
  GetWindowRect(mainWindow().window, &edges);
  s.dragging = 1;
  s.dragStartMouseX = pointer.x;
  s.dragStartMouseY = pointer.y;
  s.dragStartLeft = edges.left;
  s.dragStartTop = edges.top;
  SetCapture(mainWindow().window);  // follow the pointer wherever it goes until the release
}

void onBodyMouseMove() {
  SaveEditorState& s = editorState();
  if (s.dragging != 1) return;
  POINT pointer{};
  RECT edges{};
  GetCursorPos(&pointer);
  GetWindowRect(mainWindow().window, &edges);
  moveWindowTo(s.dragStartLeft + pointer.x - s.dragStartMouseX, edges.top);
  GetCursorPos(&pointer);
  GetWindowRect(mainWindow().window, &edges);
  moveWindowTo(edges.left, s.dragStartTop + pointer.y - s.dragStartMouseY);
}

void onBodyLeftUp() {
  editorState().dragging = 0;
  if (GetCapture() == mainWindow().window) ReleaseCapture();
}

// Another window took the pointer (a message box, Alt+Tab): the button's
// release will not reach us, so the drag ends here.
void onCaptureLost() { editorState().dragging = 0; }

void onCheckUpdateClicked() { openWebPage(FORUM_HOME_URL); }

void onCreditPressed() { openWebPage(SITE_HOME_URL); }
