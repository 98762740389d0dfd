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

RunningApp launchApp() {
  RunningApp app;
  const fs::path program = builtProgram("saveedit");
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &app.process)) {
    return app;
  }
  waitUntil([&] {
    HWND found = nullptr;
    EnumThreadWindows(
        app.process.dwThreadId,
        [](HWND w, LPARAM out) {
          wchar_t cls[64] = L"";
          GetClassNameW(w, cls, 64);
          if (std::wstring(cls) == L"SaveEditMainWindow" && IsWindowVisible(w)) {
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    app.window = found;
    return found != nullptr;
  });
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

HWND findDialog(const RunningApp& app) {
  HWND found = nullptr;
  EnumThreadWindows(
      app.process.dwThreadId,
      [](HWND w, LPARAM out) {
        wchar_t cls[16] = L"";
        GetClassNameW(w, cls, 16);
        if (std::wstring(cls) == L"#32770" && IsWindowVisible(w)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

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

void movePointerTo(int x, int y) {
  SetCursorPos(x, y);
  INPUT input{};  // a move of nothing, so the window under the pointer hears of it
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof(INPUT));
}

std::wstring utf8ToWide(std::u8string_view text) {
  const std::string in(text.begin(), text.end());
  std::wstring out(in.size(), L'\0');
  out.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), out.data(), static_cast<int>(out.size()))));
  return out;
}
