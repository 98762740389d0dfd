#include "app_driver.h"

#include "run_process.h"

// (<chrono> cannot be used here: its "µs" does not exist in GBK, the
// narrow character set these sources are compiled for.)
bool waitUntil(const std::function<bool()>& done, double seconds) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
  return true;
}

namespace {

// The first visible top-level window of `thread` whose class is `className`.
HWND findThreadWindow(DWORD thread, const std::wstring& className) {
  struct Search {
    const std::wstring* className;
    HWND found;
  } search{&className, nullptr};
  EnumThreadWindows(
      thread,
      [](HWND w, LPARAM param) {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[64] = L"";
        GetClassNameW(w, cls, 64);
        if (*s->className == cls && IsWindowVisible(w)) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

RunningApp launchApp(const std::wstring& argument, const fs::path& startIn) {
  RunningApp app;
  const fs::path program = builtProgram("saveedit");
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  if (!argument.empty()) commandLine += L" \"" + argument + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      startIn.empty() ? nullptr : startIn.wstring().c_str(), &si, &app.process)) {
    return app;
  }
  waitUntil([&] { return (app.window = findThreadWindow(app.process.dwThreadId, L"SaveEditMainWindow")) != nullptr; });
  return app;
}

int waitForExit(RunningApp& app, double seconds) {
  if (app.process.hProcess == nullptr) return -1;
  if (WaitForSingleObject(app.process.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(app.process.hProcess, &code);
  return static_cast<int>(code);
}

void closeApp(RunningApp& app) {
  if (app.process.hProcess == nullptr) return;
  if (WaitForSingleObject(app.process.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(app.process.hProcess, 99);
    WaitForSingleObject(app.process.hProcess, 10000);
  }
  CloseHandle(app.process.hThread);
  CloseHandle(app.process.hProcess);
  app.process = {};
}

HWND findDialog(const RunningApp& app) { return findThreadWindow(app.process.dwThreadId, L"#32770"); }

HWND waitForDialog(const RunningApp& app) {
  HWND dialog = nullptr;
  waitUntil([&] { return (dialog = findDialog(app)) != nullptr; });
  return dialog;
}

std::wstring windowText(HWND window) {
  wchar_t buffer[4096] = L"";
  const LRESULT n = SendMessageW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
  return std::wstring(buffer, static_cast<std::size_t>(n));
}

std::wstring messageBoxText(HWND box) {
  // The longest static text of the box is its message.
  std::wstring text;
  EnumChildWindows(
      box,
      [](HWND child, LPARAM out) {
        wchar_t cls[16] = L"";
        GetClassNameW(child, cls, 16);
        auto* best = reinterpret_cast<std::wstring*>(out);
        if (std::wstring(cls) == L"Static") {
          std::wstring t = windowText(child);
          if (t.size() > best->size()) *best = t;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

void clickButton(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void pressKey(WORD virtualKey, bool shift) {
  INPUT inputs[4]{};
  int n = 0;
  auto key = [&](WORD vk, bool up) {
    inputs[n].type = INPUT_KEYBOARD;
    inputs[n].ki.wVk = vk;
    inputs[n].ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    inputs[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ++n;
  };
  if (shift) key(VK_SHIFT, false);
  key(virtualKey, false);
  key(virtualKey, true);
  if (shift) key(VK_SHIFT, true);
  SendInput(static_cast<UINT>(n), inputs, sizeof(INPUT));
}

void leftButton(bool down) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof(INPUT));
}

// An absolute move through the input queue, in order with the button
// events, rather than SetCursorPos: Wine turns a cursor warp into X pointer
// events that reach the program later, and under load they could replay an
// older position after a newer one.
void movePointerTo(int x, int y) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = (x * 65536 + width - 1) / width;  // 0..65535 across the screen
  input.mi.dy = (y * 65536 + height - 1) / height;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(INPUT));
  waitUntil([&] {
    POINT p{};
    GetCursorPos(&p);
    return p.x == x && p.y == y;
  }, 5);
}

std::wstring utf8ToWide(std::u8string_view text) {
  const std::string in(text.begin(), text.end());
  std::wstring out(in.size(), L'\0');
  out.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), out.data(), static_cast<int>(out.size()))));
  return out;
}
