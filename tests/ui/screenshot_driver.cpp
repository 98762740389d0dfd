// Puts saveedit.exe in the state a screenshot shows, as a user would get
// there, and leaves it so: scripts/screenshot.sh runs it, then takes the
// picture. usage: screenshot_driver.exe more TAB
//   more TAB  the window of more changes opened by its button on the main
//             window (a save open there), on tab TAB (0 is 物品)
// Exit 0 once the state is reached, 1 when it is not within the wait.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "app_driver.h"
#include "resource.h"

namespace {

constexpr wchar_t MAIN_CLASS[] = L"SaveEditMainWindow";
constexpr wchar_t MORE_CLASS[] = L"SaveEditMoreWindow";

int failed(const char* where) {
  std::fprintf(stderr, "screenshot_driver: %s\n", where);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc >= 2 ? argv[1] : L"";
  if (!(mode == L"open" && argc == 2) && !(mode == L"more" && argc == 3)) return 2;
  HWND main = nullptr;
  // A save is open once the button is enabled and the money shown.
  if (!waitUntil([&] {
        main = FindWindowW(MAIN_CLASS, nullptr);
        return main != nullptr && IsWindowEnabled(GetDlgItem(main, IDC_MORE_BUTTON)) &&
               !windowText(GetDlgItem(main, IDC_MONEY_EDIT)).empty();
      }, 60)) {
    return failed("no save open in the main window");
  }
  if (mode == L"open") return 0;
  const int tab = _wtoi(argv[2]);
  clickButton(GetDlgItem(main, IDC_MORE_BUTTON));
  HWND more = nullptr;
  if (!waitUntil([&] {
        more = FindWindowW(MORE_CLASS, nullptr);
        return more != nullptr && IsWindowVisible(more) && windowText(more).starts_with(utf8ToWide(u8"更多修改 - "));
      }, 60)) {
    return failed("no window of more changes");
  }
  HWND tabs = GetDlgItem(more, IDC_MORE_TABS);
  // Ctrl+Tab to the tab, as the keyboard does it.
  for (int i = 0; i < tab; ++i) {
    const int before = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    SetForegroundWindow(more);
    pressKey(VK_TAB, false, true);
    if (!waitUntil([&] { return static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)) != before; }, 30)) {
      return failed("Ctrl+Tab did not move the tab");
    }
  }
  return static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)) == tab ? 0 : failed("not on the tab asked");
}
