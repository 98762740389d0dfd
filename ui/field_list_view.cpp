/*
 * Serves a virtual list view whose rows live in the caller's vector: the list asks for each cell's
 * text, each row's colour and each type-ahead search, and every answer indexes that vector by row
 * number. addFieldColumns runs once before fitFieldColumns, which redoes the widths for a DPI and
 * the list's current width. The selection lives in the list itself and becomes row keys only on
 * the way out.
 */
#include "field_list_view.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "dpi.h"
#include "text/wide_text.h"

namespace {

struct Column {
  const char* title;
  int width;  // at 96 DPI; the name's column takes what the others leave
};
// The name's zero width holds only until fitFieldColumns gives it the rest.
const Column COLUMNS[] = {{"编号", 56}, {"名称", 0}, {"数值", 120}};
constexpr int NAME_COLUMN = 1;

std::wstring cellText(const FieldRow& row, int column) {
  switch (column) {
    case 0: return utf8ToWide(row.number);
    case 1: return utf8ToWide(row.name);
    // Column 2, and any higher index, shows the value.
    default: {
      // A field that follows another's change says so: "*15312（随等级改变）".
      std::wstring text = (row.changed ? L"*" : L"") + utf8ToWide(row.value);
      if (!row.follows.empty()) text += textToWide("（") + utf8ToWide(row.follows) + textToWide("）");
      return text;
    }
  }
}

}  // namespace

void addFieldColumns(HWND list) {
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
  for (int i = 0; i < static_cast<int>(std::size(COLUMNS)); ++i) {
    std::wstring title = textToWide(COLUMNS[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    // Unscaled here; fitFieldColumns replaces every width with its DPI-scaled one.
    column.cx = COLUMNS[i].width;
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

void fitFieldColumns(HWND list, int dpi) {
  RECT client{};
  GetClientRect(list, &client);
  int others = 0;
  for (int i = 0; i < static_cast<int>(std::size(COLUMNS)); ++i) {
    if (i == NAME_COLUMN) continue;
    const int width = scaledForDpi(COLUMNS[i].width, dpi);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), width);
    others += width;
  }
  // Room for the vertical scroll bar, so that no horizontal one appears.
  const int name = client.right - others - GetSystemMetrics(SM_CXVSCROLL);
  SendMessageW(list, LVM_SETCOLUMNWIDTH, NAME_COLUMN, std::max(name, scaledForDpi(80, dpi)));
}

void onFieldListText(NMLVDISPINFOW& info, const std::vector<FieldRow>& rows) {
  LVITEMW& item = info.item;
  if (!(item.mask & LVIF_TEXT) || item.pszText == nullptr || item.cchTextMax <= 0) return;
  // A row outside the vector gets an empty cell rather than whatever the buffer held.
  if (item.iItem < 0 || static_cast<std::size_t>(item.iItem) >= rows.size()) {
    item.pszText[0] = L'\0';
    return;
  }
  const std::wstring text = cellText(rows[static_cast<std::size_t>(item.iItem)], item.iSubItem);
  lstrcpynW(item.pszText, text.c_str(), item.cchTextMax);
}

LRESULT onFieldListDraw(NMLVCUSTOMDRAW& draw, const std::vector<FieldRow>& rows) {
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const std::size_t row = draw.nmcd.dwItemSpec;
      if (row < rows.size() && !rows[row].editable) {
        draw.clrText = GetSysColor(COLOR_GRAYTEXT);
        // CDRF_NEWFONT makes the list use the changed text colour for this row.
        return CDRF_NEWFONT;
      }
      return CDRF_DODEFAULT;
    }
  }
  return CDRF_DODEFAULT;
}

std::string wideToUtf8(const std::wstring& text) {
  // Three UTF-8 bytes per UTF-16 unit is the most any unit needs, so the conversion is not cut
  // short; the string is then shrunk to the byte count returned.
  std::string out(text.size() * 3, '\0');
  out.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                          out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

LRESULT onFieldListFind(const NMLVFINDITEMW& find, const std::vector<FieldRow>& rows) {
  if (!(find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || find.lvfi.psz == nullptr || rows.empty()) return -1;
  // A start outside the rows begins at the first.
  const std::size_t start = find.iStart > 0 && static_cast<std::size_t>(find.iStart) < rows.size()
                                ? static_cast<std::size_t>(find.iStart) : 0;
  const std::optional<std::size_t> found = findRowStartingWith(rows, wideToUtf8(find.lvfi.psz), start);
  // A match before the start is refused unless the list asked to wrap around.
  if (!found || (!(find.lvfi.flags & LVFI_WRAP) && *found < start)) return -1;
  return static_cast<LRESULT>(*found);
}

void selectFieldRow(HWND list, int row) {
  // Index -1 clears the selection and focus of every row before one is set.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessageW(list, LVM_SETSELECTIONMARK, 0, row);
  ListView_EnsureVisible(list, row, FALSE);
}

std::vector<FieldKey> selectedFieldKeys(HWND list, const std::vector<FieldRow>& rows) {
  std::vector<FieldKey> keys;
  int row = -1;
  // Starting from -1, the search begins at the first row and ends when -1 comes back.
  while ((row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
    if (static_cast<std::size_t>(row) < rows.size()) keys.push_back(rows[static_cast<std::size_t>(row)].key);
  }
  return keys;
}
