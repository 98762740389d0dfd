// Start-up, the message loop with the window's keys, and the end of the
// program.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

#include "session/editor_state.h"
#include "main_window.h"
#include "more_window.h"
#include "resource.h"
#include "text/wide_text.h"

namespace {

bool cleanupDone = false;

// Releases the state's texts, once, whichever way the program ends.
void endOfProgramCleanup() {
  if (cleanupDone) return;
  cleanupDone = true;
  releaseStateTexts(editorState());
}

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
bool handleWindowKey(const MSG& msg) {
  HWND window = mainWindow().window;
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
      return msg.hwnd != control(IDC_MONEY_EDIT);
    case VK_F1:
      return true;
  }
  return false;
}

}  // namespace

[[noreturn]] void endProgram(int exitCode) {
  endOfProgramCleanup();
  ExitProcess(static_cast<UINT>(exitCode));
}

// The clean-up also runs when wWinMain returns; the exit button's path calls
// it itself, since ExitProcess ends the program without the C runtime's exit.
// The state record is made first: the C runtime destroys what was made after
// a handler's registration before it runs the handler, and the handler must
// not release the texts of a record already destroyed (a double free).
void registerEndOfProgramCleanup() {
  editorState();
  std::atexit(endOfProgramCleanup);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  const std::wstring startPath = pathFromCommandLine();
  enterProgramFolder();
  registerEndOfProgramCleanup();
  HWND window = createMainWindow(instance);
  if (window == nullptr) {
    MessageBoxW(nullptr, textToWide("无法创建程序窗口，程序无法运行。").c_str(), textToWide(MESSAGE_TITLE).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return -1;
  }
  onWindowCreated();
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetFocus(GetNextDlgTabItem(window, nullptr, FALSE));
  // Opened once the message loop runs, as if chosen in the open dialog.
  if (!startPath.empty()) {
    mainWindow().pathToOpen = startPath;
    PostMessageW(window, WM_OPEN_PATH, 0, 0);
  }

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!handleWindowKey(msg) && !handleMoreWindowKey(msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    rememberFocus();
  }
  return 0;  // the registered clean-up runs as the program returns
}
