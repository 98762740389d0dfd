/*
 * Drives the built saveedit program from Windows tests. launchApp starts it and waits for its main
 * window, and the find and wait helpers locate windows of its main thread by class. List-view, tab
 * and tooltip text is read across processes through MemoryOf, which places each request and its
 * text buffer in the program's memory. Keys and pointer moves go through the system input queue,
 * and the other helpers set display DPI, measure text fit and build today's backup name and
 * notice.
 */
#include "app_driver.h"

#include <commctrl.h>

#include <algorithm>

#include "run_process.h"

// (<chrono> cannot be used here: its "µs" does not exist in GBK, the
// narrow character set these sources are compiled for.)
bool waitUntil(const std::function<bool()>& done, double seconds) {
  // The deadline is in milliseconds, so 2.5 seconds gives 2500. done is polled every 20 ms and
  // always checked once, so even a zero wait can succeed.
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
  // The callback is a capture-less lambda, so it can be a plain function pointer; the search state
  // reaches it through the LPARAM.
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
        // Class names are read into 64 characters, so a longer one never matches. The first
        // visible match stops the enumeration.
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
  // Both the program path and the single argument are quoted, so spaces in either stay in one
  // word.
  std::wstring commandLine = L"\"" + program.wstring() + L"\"";
  if (!argument.empty()) commandLine += L" \"" + argument + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  // CreateProcessW needs a writable command-line buffer, hence data() on a local string.
  if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      startIn.empty() ? nullptr : startIn.wstring().c_str(), &si, &app.process)) {
    // On failure the handles stay null, which waitForExit and closeApp treat as nothing to do.
    return app;
  }
  // The main window appears some time after the start; if it never shows within the wait, window
  // stays null.
  waitUntil([&] { return (app.window = findThreadWindow(app.process.dwThreadId, L"SaveEditMainWindow")) != nullptr; });
  return app;
}

int waitForExit(RunningApp& app, double seconds) {
  if (app.process.hProcess == nullptr) return -1;
  // A process still running after the wait gives -1, the same as no process.
  if (WaitForSingleObject(app.process.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(app.process.hProcess, &code);
  return static_cast<int>(code);
}

void closeApp(RunningApp& app) {
  if (app.process.hProcess == nullptr) return;
  // A process that already ended keeps its exit code. One still running is killed with code 99 and
  // given up to 10 s to go.
  if (WaitForSingleObject(app.process.hProcess, 0) != WAIT_OBJECT_0) {
    TerminateProcess(app.process.hProcess, 99);
    WaitForSingleObject(app.process.hProcess, 10000);
  }
  CloseHandle(app.process.hThread);
  CloseHandle(app.process.hProcess);
  app.process = {};
}

HWND findAppWindow(const RunningApp& app, const std::wstring& className) {
  return findThreadWindow(app.process.dwThreadId, className);
}

HWND findDialog(const RunningApp& app) { return findThreadWindow(app.process.dwThreadId, L"#32770"); }

HWND waitForDialog(const RunningApp& app) {
  HWND dialog = nullptr;
  waitUntil([&] { return (dialog = findDialog(app)) != nullptr; });
  return dialog;
}

HWND waitForDialogOtherThan(const RunningApp& app, HWND other) {
  struct Search {
    HWND other;
    HWND found;
  } search{other, nullptr};
  waitUntil([&] {
    EnumThreadWindows(
        app.process.dwThreadId,
        [](HWND w, LPARAM param) {
          auto* s = reinterpret_cast<Search*>(param);
          wchar_t cls[16] = L"";
          GetClassNameW(w, cls, 16);
          // Skips `other`, so a second dialog shown while the first stays open is the one found.
          if (w == s->other || std::wstring(cls) != L"#32770" || !IsWindowVisible(w)) return TRUE;
          s->found = w;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  });
  return search.found;
}

namespace {

// Memory in the process of `window`, for one request and its answer; freed
// at the end of the scope.
struct MemoryOf {
  HANDLE process = nullptr;
  char* address = nullptr;

  // Opens the window's process with only the rights that allocation, writing and reading need. If
  // opening or allocating fails, address stays null and callers check it.
  MemoryOf(HWND window, std::size_t size) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id);
    if (process != nullptr) {
      address = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
  }
  ~MemoryOf() {
    if (address != nullptr) VirtualFreeEx(process, address, 0, MEM_RELEASE);
    if (process != nullptr) CloseHandle(process);
  }
  MemoryOf(const MemoryOf&) = delete;
  MemoryOf& operator=(const MemoryOf&) = delete;

  void write(std::size_t offset, const void* data, std::size_t size) {
    WriteProcessMemory(process, address + offset, data, size, nullptr);
  }
  void read(std::size_t offset, void* data, std::size_t size) const {
    ReadProcessMemory(process, address + offset, data, size, nullptr);
  }
};

// Texts are read into LONGEST_CELL characters, so longer ones come back cut.
constexpr int LONGEST_CELL = 1024;  // characters

// Sends `message` with `item` (an LVITEMW or LVCOLUMNW whose text buffer
// lies right behind it in the program's memory) and reads the text back,
// from wherever the answer's pszText points (a list may point it at a text
// of its own instead of filling the buffer).
template <class Item>
std::wstring remoteText(HWND list, UINT message, WPARAM wParam, Item item) {
  // Common-control messages dereference their pointers in the control's own process, so the
  // structure and its text buffer are placed there, with the buffer right after the structure.
  MemoryOf memory(list, sizeof(Item) + LONGEST_CELL * sizeof(wchar_t));
  if (memory.address == nullptr) return L"";
  item.pszText = reinterpret_cast<wchar_t*>(memory.address + sizeof(Item));
  item.cchTextMax = LONGEST_CELL;
  memory.write(0, &item, sizeof(Item));
  SendMessageW(list, message, wParam, reinterpret_cast<LPARAM>(memory.address));
  // Reads the structure back because pszText may now point elsewhere in that process.
  memory.read(0, &item, sizeof(Item));
  std::wstring text(LONGEST_CELL, L'\0');
  ReadProcessMemory(memory.process, item.pszText, text.data(), text.size() * sizeof(wchar_t), nullptr);
  // With no NUL among the characters read, find gives npos and the whole buffer is kept.
  text.resize(std::min(text.find(L'\0'), text.size()));
  return text;
}

int columnCount(HWND list) {
  // The count comes from the list's header control and is asked again on every loop pass by the
  // callers.
  return static_cast<int>(SendMessageW(reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
}

void setRowState(HWND list, int row, UINT state) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = state;
  MemoryOf memory(list, sizeof(item));
  memory.write(0, &item, sizeof(item));
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.address));
}

}  // namespace

std::vector<std::wstring> listViewColumnTitles(HWND list) {
  std::vector<std::wstring> titles;
  for (int i = 0; i < columnCount(list); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    titles.push_back(remoteText(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i), column));
  }
  return titles;
}

std::vector<std::vector<std::wstring>> listViewRows(HWND list) {
  std::vector<std::vector<std::wstring>> rows;
  const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    rows.emplace_back();
    for (int i = 0; i < columnCount(list); ++i) {
      LVITEMW item{};
      item.iSubItem = i;
      rows.back().push_back(remoteText(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item));
    }
  }
  return rows;
}

int listViewSelectedRow(HWND list) {
  // -1 starts the search before the first row; the answer is -1 when no row is selected.
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

std::vector<int> listViewSelectedRows(HWND list) {
  std::vector<int> rows;
  int row = -1;
  // Each call resumes after the previous row, and the loop stops on -1.
  while ((row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
    rows.push_back(row);
  }
  return rows;
}

void selectListViewRow(HWND list, int row) {
  setRowState(list, -1, 0);  // item -1 is every row
  // Clearing both bits everywhere first leaves the chosen row as the only selected and focused
  // one; a negative row just clears.
  if (row >= 0) setRowState(list, row, LVIS_SELECTED | LVIS_FOCUSED);
}

RECT listViewRowRect(HWND list, int row) {
  RECT r{};
  // On input, LVM_GETITEMRECT takes the wanted portion in left.
  r.left = LVIR_BOUNDS;
  MemoryOf memory(list, sizeof(r));
  memory.write(0, &r, sizeof(r));
  SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(memory.address));
  memory.read(0, &r, sizeof(r));
  // Treats the rectangle as two points and maps them from the list's client coordinates to the
  // screen's.
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::vector<std::wstring> tabTitles(HWND tabs) {
  std::vector<std::wstring> titles;
  const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    titles.push_back(remoteText(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), tab));
  }
  return titles;
}

void setDisplayDpi(DWORD dpi) {
  HKEY key = nullptr;
  // If the per-user Desktop key can't be opened or created, nothing is set.
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
  RegCloseKey(key);
}

void readPhysicalPixels() {
  using SetContext = DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT);
  // Looked up at run time; on a system without it, the thread's DPI awareness is left as it is.
  const auto setContext = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetThreadDpiAwarenessContext")));
  if (setContext != nullptr) setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
}

bool textFitsControl(HWND control, int dpi, LONG* lineHeight) {
  LOGFONTW logFont{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(logFont), &logFont);
  HDC dc = GetDC(nullptr);
  const int ownDpi = GetDeviceCaps(dc, LOGPIXELSY);
  // Scales the default GUI font from the screen's DPI to `dpi`: a height of -12 at 96 becomes -18
  // at 144.
  logFont.lfHeight = MulDiv(logFont.lfHeight, dpi, ownDpi);
  logFont.lfWidth = MulDiv(logFont.lfWidth, dpi, ownDpi);
  HFONT font = CreateFontIndirectW(&logFont);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  if (lineHeight != nullptr) *lineHeight = metrics.tmHeight;
  RECT box{};
  GetClientRect(control, &box);
  RECT needed = box;
  const std::wstring text = windowText(control);
  // DT_CALCRECT only measures. It grows `needed` to fit the text wrapped at the box's width and
  // draws nothing.
  DrawTextW(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  return !text.empty() && needed.right <= box.right && needed.bottom <= box.bottom;
}

namespace {

// The tooltip window that `owner`'s thread made, shown or not.
HWND toolTipOf(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  EnumThreadWindows(
      GetWindowThreadProcessId(owner, nullptr),
      [](HWND w, LPARAM param) {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t cls[64] = L"";
        GetClassNameW(w, cls, 64);
        // Only a tooltip whose owner window is `owner` matches.
        if (std::wstring(cls) != TOOLTIPS_CLASSW || GetWindow(w, GW_OWNER) != s->owner) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::wstring toolTipText(HWND owner, int id) {
  HWND tips = toolTipOf(owner);
  if (tips == nullptr) return L"";
  MemoryOf memory(tips, sizeof(TTTOOLINFOW) + LONGEST_CELL * sizeof(wchar_t));
  if (memory.address == nullptr) return L"";
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = owner;
  tool.uId = static_cast<UINT_PTR>(id);
  tool.lpszText = reinterpret_cast<wchar_t*>(memory.address + sizeof(tool));
  const wchar_t none = L'\0';
  // A NUL at the start of the buffer makes the result read as empty if the control writes nothing.
  memory.write(sizeof(tool), &none, sizeof(none));
  memory.write(0, &tool, sizeof(tool));
  SendMessageW(tips, TTM_GETTEXTW, LONGEST_CELL, reinterpret_cast<LPARAM>(memory.address));
  std::wstring text(LONGEST_CELL, L'\0');
  memory.read(sizeof(tool), text.data(), text.size() * sizeof(wchar_t));
  text.resize(std::min(text.find(L'\0'), text.size()));
  return text;
}

bool toolTipShown(HWND owner, std::wstring* text) {
  HWND tips = toolTipOf(owner);
  if (tips == nullptr || !IsWindowVisible(tips)) return false;
  if (text != nullptr) *text = windowText(tips);
  return true;
}

HWND childWith(HWND parent, const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::function<bool(HWND)>* wanted;
    HWND found;
  } search{&wanted, nullptr};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        // EnumChildWindows also visits grandchildren. The first window that `wanted` accepts is
        // returned, or null if none is.
        if (!(*s->wanted)(child)) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND childById(HWND parent, int id) {
  return childWith(parent, [id](HWND child) { return GetDlgCtrlID(child) == id; });
}

std::wstring classOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring windowText(HWND window) {
  wchar_t buffer[4096] = L"";
  // The answer counts the characters copied without the NUL, so text over 4095 characters comes
  // back cut.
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
          // Only a strictly longer text replaces the best, so among equal lengths the first found
          // stays.
          if (t.size() > best->size()) *best = t;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&text));
  return text;
}

// Posted rather than sent, so this returns at once even when the click opens a modal dialog.
void clickButton(HWND button) { PostMessageW(button, BM_CLICK, 0, 0); }

void pressKey(WORD virtualKey, bool shift, bool control) {
  // Six slots cover the most events: control and shift down, the key down and up, then shift and
  // control up.
  INPUT inputs[6]{};
  int n = 0;
  auto key = [&](WORD vk, bool up) {
    inputs[n].type = INPUT_KEYBOARD;
    inputs[n].ki.wVk = vk;
    inputs[n].ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    inputs[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ++n;
  };
  // Modifiers go down before the key and come up after it, in reverse order.
  if (control) key(VK_CONTROL, false);
  if (shift) key(VK_SHIFT, false);
  key(virtualKey, false);
  key(virtualKey, true);
  if (shift) key(VK_SHIFT, true);
  if (control) key(VK_CONTROL, true);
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
  // Rounds up into the 0..65535 scale: on a screen 1024 pixels wide, x 512 gives (33554432 + 1023)
  // / 1024 = 32768.
  input.mi.dx = (x * 65536 + width - 1) / width;  // 0..65535 across the screen
  input.mi.dy = (y * 65536 + height - 1) / height;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &input, sizeof(INPUT));
  // Waits up to 5 s for the cursor to arrive; if it doesn't, the call returns anyway.
  waitUntil([&] {
    POINT p{};
    GetCursorPos(&p);
    return p.x == x && p.y == y;
  }, 5);
}

std::wstring utf8ToWide(std::u8string_view text) {
  const std::string in(text.begin(), text.end());
  // UTF-8 never takes fewer bytes than the UTF-16 units it becomes, so the input size is room
  // enough. The result is trimmed to the count written, which is zero on failure.
  std::wstring out(in.size(), L'\0');
  out.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, in.data(), static_cast<int>(in.size()), out.data(), static_cast<int>(out.size()))));
  return out;
}

fs::path todaysBackupOf(const fs::path& save) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Uses the day of the month from local time, so "a.rxdata" on the 7th gives "a.rxdata.BAK7".
  return save.wstring() + L".BAK" + std::to_wstring(now.wDay);
}

std::wstring todaysBackupNotice(const fs::path& save) {
  // The u8 literals are converted at run time, so the expected text does not depend on the narrow
  // character set. The backup path stands on its own line between them.
  return utf8ToWide(u8"存档已自动备份为\r\n") + todaysBackupOf(save).wstring() +
         utf8ToWide(u8"\r\n如果修改后存档无法读取请自行手动还原！\r\n（也可以用右键菜单里的“从备份还原…”换回。）");
}
