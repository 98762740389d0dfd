/*
 * Turns a "|"-joined filter into the list the common open dialog takes and runs that dialog, with
 * a preview panel added, for one existing file.
 */
#include "open_dialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "open_preview.h"
#include "text/wide_text.h"

// "Saves|*.rxdata" becomes "Saves\0*.rxdata\0" after the replace, and then "Saves\0*.rxdata\0\0"
// once the final null is added.
std::wstring dialogFilter(const Text& filter) {
  std::wstring wide = textToWide(filter) + L'\0';
  std::replace(wide.begin(), wide.end(), L'|', L'\0');
  return wide + L'\0';
}

std::optional<std::wstring> chooseFileToOpen(HWND owner, const std::wstring& filter, const std::wstring& initialPath,
                                             const Text& title) {
  std::vector<wchar_t> file(32768, L'\0');
  // The last slot stays zero, so a longer initial path is cut short but still ends in a null.
  initialPath.copy(file.data(), file.size() - 1);
  const std::wstring wideTitle = textToWide(title);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  // An empty filter is passed as null, so the dialog offers no file types.
  ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = wideTitle.empty() ? nullptr : wideTitle.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  addOpenPreview(ofn);
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  // The path is read up to its first null.
  return std::wstring(file.data());
}
