#include "backup_list.h"

#include <iterator>
#include <string>

#include "base/clock.h"
#include "dpi.h"
#include "save/save_check.h"
#include "save/summary_lines.h"
#include "text/wide_text.h"

namespace {

struct Column {
  const char* title;
  int width;  // dialog units, so the list scales with the dialog's font
};
const Column COLUMNS[] = {{"修改时间", 84}, {"魔币", 42}, {"游戏时间", 46}, {"地图", 60}, {"队伍", 110}, {"文件", 76}};
// The columns of what a backup holds, which a reason takes over.
constexpr int FIRST_SUMMARY = 1;
constexpr int LAST_SUMMARY = 4;

// What follows the label of one of summaryLines' lines ("魔币：300" gives
// "300"); "—" stays for a field the save lacks.
std::wstring valueOf(const std::string& line) {
  const std::wstring wide = utf8ToWide(line);
  return wide.substr(wide.find(L'\uFF1A') + 1);  // the full-width colon
}

std::wstring fileNameOf(const Text& path) {
  const std::wstring wide = textToWide(path);
  return wide.substr(wide.find_last_of(L"\\/") + 1);
}

std::vector<std::wstring> rowTexts(const BackupEntry& backup) {
  std::vector<std::wstring> cells{utf8ToWide(localTimeText(backup.modified))};
  if (canRestore(backup)) {
    const SaveSummary& summary = backup.read.summary;
    const std::vector<std::string> lines = summaryLines(summary);
    cells.push_back(valueOf(lines[0]));
    cells.push_back(valueOf(lines[1]));
    // The map's name where the game's data names it, else its number.
    cells.push_back(summary.mapName ? utf8ToWide(*summary.mapName) : valueOf(lines[4]));
    cells.push_back(valueOf(lines[5]));
  } else {
    cells.push_back(textToWide(whyNoSave(backup.read.reading)));
    cells.insert(cells.end(), LAST_SUMMARY - FIRST_SUMMARY, L"");
  }
  cells.push_back(fileNameOf(backup.path));
  return cells;
}

// The columns at their widths in the dialog's font, narrowed alike where
// they would be wider than the list (a dialog made smaller to fit the
// screen), a vertical scroll bar's width left free.
void addColumns(HWND list) {
  int widths[std::size(COLUMNS)]{};
  int total = 0;
  for (std::size_t i = 0; i < std::size(COLUMNS); ++i) {
    RECT width{0, 0, COLUMNS[i].width, 0};
    MapDialogRect(GetParent(list), &width);
    widths[i] = width.right;
    total += width.right;
  }
  RECT client{};
  GetClientRect(list, &client);
  const int room = client.right - GetSystemMetrics(SM_CXVSCROLL);
  if (total > room && room > 0) {
    for (int& width : widths) width = MulDiv(width, room, total);
  }
  for (int i = 0; i < static_cast<int>(std::size(COLUMNS)); ++i) {
    std::wstring title = textToWide(COLUMNS[i].title);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = title.data();
    column.cx = widths[i];
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
  }
}

void addRow(HWND list, int row, const BackupEntry& backup) {
  std::vector<std::wstring> cells = rowTexts(backup);
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = cells[0].data();
  SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  for (int i = 1; i < static_cast<int>(cells.size()); ++i) {
    item.iSubItem = i;
    item.pszText = cells[static_cast<std::size_t>(i)].data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
}

RECT cellRect(HWND list, int row, int column) {
  RECT r{};
  r.top = column;
  r.left = LVIR_BOUNDS;
  SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
  return r;
}

// The reason across the summary's columns, in the row's colours: the
// selection's while selected, grey text otherwise.
void drawReason(const NMLVCUSTOMDRAW& draw) {
  HWND list = draw.nmcd.hdr.hwndFrom;
  const int row = static_cast<int>(draw.nmcd.dwItemSpec);
  RECT span = cellRect(list, row, FIRST_SUMMARY);
  span.right = cellRect(list, row, LAST_SUMMARY).right;
  const bool selected = SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
  const bool focused = GetFocus() == list;
  const int ground = !selected ? COLOR_WINDOW : focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
  const int ink = !selected ? COLOR_GRAYTEXT : focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT;
  FillRect(draw.nmcd.hdc, &span, GetSysColorBrush(ground));
  wchar_t reason[256] = L"";
  LVITEMW item{};
  item.iSubItem = FIRST_SUMMARY;
  item.pszText = reason;
  item.cchTextMax = static_cast<int>(std::size(reason));
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  span.left += scaledForDpi(6, dpiOfWindow(list));  // where the list puts a cell's text
  SetTextColor(draw.nmcd.hdc, GetSysColor(ink));
  SetBkMode(draw.nmcd.hdc, TRANSPARENT);
  DrawTextW(draw.nmcd.hdc, reason, -1, &span, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

}  // namespace

bool canRestore(const BackupEntry& backup) { return backup.read.reading == SaveReading::Read; }

void fillBackupList(HWND list, const std::vector<BackupEntry>& backups) {
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP,
               LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  addColumns(list);
  for (std::size_t i = 0; i < backups.size(); ++i) addRow(list, static_cast<int>(i), backups[i]);
  // The newest that can be restored; none when none can, the focus on the
  // first row then.
  std::size_t first = 0;
  while (first < backups.size() && !canRestore(backups[first])) ++first;
  const bool any = first < backups.size();
  LVITEMW chosen{};
  chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  chosen.state = any ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_FOCUSED;
  const int row = any ? static_cast<int>(first) : 0;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&chosen));
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

int selectedRow(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

LRESULT drawBackupRow(const NMLVCUSTOMDRAW& draw, const std::vector<BackupEntry>& backups) {
  const std::size_t row = draw.nmcd.dwItemSpec;
  switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return row < backups.size() && !canRestore(backups[row]) ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      if (draw.iSubItem < FIRST_SUMMARY || draw.iSubItem > LAST_SUMMARY) return CDRF_DODEFAULT;
      if (draw.iSubItem == FIRST_SUMMARY) drawReason(draw);
      return CDRF_SKIPDEFAULT;  // the others lie under the reason
  }
  return CDRF_DODEFAULT;
}
