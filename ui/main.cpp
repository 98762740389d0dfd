// Start-up and the message loop with the windows' keys. The program ends
// when its main window is gone (its state, the session's with it, goes with
// the window), or at once from the exit button.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "main_window.h"
#include "more_window.h"
#include "resource.h"
#include "session/editor_view.h"
#include "text/wide_text.h"

namespace {

// The save named on the command line (Explorer's "Open with", a save dropped
// onto the program or a shortcut), as a full path: a relative one is taken
// against the folder the program was started in, so this runs before
// start-up leaves that folder. Empty when none is named.
std::wstring pathFromCommandLine() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring path;
  if (args != nullptr && count >= 2 && args[1][0] != L'\0') {
    std::wstring full(32768, L'\0');
    const DWORD n = GetFullPathNameW(args[1], static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n > 0 && n < full.size()) path = full.substr(0, n);
  }
  LocalFree(args);
  return path;
}

// The folder of the program file becomes the current directory, so the open
// dialog starts there when nothing else decides its folder.
void enterProgramFolder() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  const auto slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) SetCurrentDirectoryW(path.substr(0, slash).c_str());
}

// The keys the window handles itself, whichever control has the focus:
// Esc closes, Tab and Shift+Tab move among the tab stops, Enter clicks no
// button (in the edit box it inserts a line break), F1 does nothing.
bool handleWindowKey(HWND window, const MSG& msg) {
  if (msg.message != WM_KEYDOWN || window == nullptr) return false;
  if (msg.hwnd != window && !IsChild(window, msg.hwnd)) return false;
  switch (msg.wParam) {
    case VK_ESCAPE:
      PostMessageW(window, WM_CLOSE, 0, 0);
      return true;
    case VK_TAB: {
      const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      HWND next = GetNextDlgTabItem(window, GetFocus(), back ? TRUE : FALSE);
      if (next != nullptr) SetFocus(next);
      return true;
    }
    case VK_RETURN:
      return msg.hwnd != GetDlgItem(window, IDC_MONEY_EDIT);
    case VK_F1:
      return true;
  }
  return false;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::wstring startPath = pathFromCommandLine();
  enterProgramFolder();
  HWND window = createMainWindow(instance);
  if (window == nullptr) {
    MessageBoxW(nullptr, textToWide("无法创建程序窗口，程序无法运行。").c_str(), textToWide(MESSAGE_TITLE).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return -1;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetFocus(GetNextDlgTabItem(window, nullptr, FALSE));
  // Opened once the message loop runs, as if chosen in the open dialog.
  if (!startPath.empty()) openWhenRunning(window, startPath);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!handleWindowKey(window, msg) && !handleMoreWindowKey(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    rememberFocus(window);
  }
  return 0;
}
