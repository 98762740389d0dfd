/*
 * Creates the window's child controls from a table kept in tab order, then places them from a
 * second table of 96-DPI rectangles that is rebuilt for each client size and DPI. Both tables, and
 * showPartyControls, reach each control through its id with GetDlgItem, so createMoreControls has
 * to run before the other two. The choice box and the party buttons start hidden, and
 * showPartyControls trades the party buttons for 设为 and the range. The opening and least window
 * sizes are client sizes at 96 DPI turned into outer sizes for MORE_WINDOW_STYLE.
 */
#include "more_window_layout.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include "dpi.h"
#include "field_list_view.h"
#include "resource.h"
#include "text/wide_text.h"

namespace {

// One child control: `id` also becomes its child id, and `text` is widened by textToWide when the
// control is created.
struct MoreControl {
  int id;
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
  const char* text;
};

// SS_NOPREFIX shows an "&" as it is rather than as an underline, and SS_CENTERIMAGE centres the
// one line within the 24-pixel row height.
constexpr DWORD LABEL = SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE;
constexpr DWORD BUTTON = WS_TABSTOP | BS_PUSHBUTTON;

// In tab order.
const MoreControl CONTROLS[] = {
    {IDC_MORE_TABS, WC_TABCONTROLW, WS_TABSTOP | WS_CLIPSIBLINGS | TCS_TABS, 0, ""},
    {IDC_MORE_FILTER_LABEL, L"STATIC", LABEL, 0, "筛选："},
    {IDC_MORE_FILTER, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ""},
    {IDC_MORE_HELD_ONLY, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, "只显示拥有的"},
    {IDC_MORE_CHANGED_ONLY, L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0, "只显示已修改的"},
    {IDC_MORE_LIST, WC_LISTVIEWW, WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS, 0, ""},
    {IDC_MORE_VALUE_LABEL, L"STATIC", LABEL, 0, "新的数值："},
    {IDC_MORE_VALUE, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ""},
    // Shown in the value box's place where a value is chosen, and on 队伍.
    {IDC_MORE_CHOICE, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, ""},
    {IDC_MORE_JOIN, L"BUTTON", BUTTON, 0, "加入"},
    {IDC_MORE_LEAVE, L"BUTTON", BUTTON, 0, "移出"},
    {IDC_MORE_UP, L"BUTTON", BUTTON, 0, "上移"},
    {IDC_MORE_DOWN, L"BUTTON", BUTTON, 0, "下移"},
    {IDC_MORE_SET, L"BUTTON", BUTTON, 0, "设为"},
    {IDC_MORE_RANGE, L"STATIC", LABEL | SS_ENDELLIPSIS, 0, ""},
    {IDC_MORE_STATUS, L"STATIC", LABEL | SS_ENDELLIPSIS, 0, ""},
    {IDC_MORE_COUNT, L"STATIC", LABEL, 0, ""},
    {IDC_MORE_SAVE, L"BUTTON", BUTTON, 0, "保存修改"},
    {IDC_MORE_DISCARD, L"BUTTON", BUTTON, 0, "放弃修改"},
};

// Inserted in this order, so index i names tab i of the tab control.
const char* const TAB_TITLES[FIELD_TAB_COUNT] = {"物品", "武器", "防具", "角色", "开关", "变量", "队伍"};

// Shown on 队伍 alone; the value's own controls on the other tabs.
constexpr int PARTY_BUTTONS[] = {IDC_MORE_JOIN, IDC_MORE_LEAVE, IDC_MORE_UP, IDC_MORE_DOWN};

// The client area at 96 DPI when the window opens, and the least.
constexpr SIZE OPENING_CLIENT{560, 440};
constexpr SIZE LEAST_CLIENT{440, 300};

// Each side is scaled to `dpi` first, then outerSizeForClient adds the frame of MORE_WINDOW_STYLE
// at that same DPI.
SIZE outerSize(SIZE client, int dpi) {
  return outerSizeForClient({scaledForDpi(client.cx, dpi), scaledForDpi(client.cy, dpi)}, MORE_WINDOW_STYLE, 0, dpi);
}

struct Place {
  int id;
  int left, top, width, height;  // at 96 DPI
};

}  // namespace

void createMoreControls(HWND window) {
  // The children are created in the parent's module.
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  for (const MoreControl& c : CONTROLS) {
    // The window starts in its non-party state: value box, 设为 and range shown, choice box and
    // party buttons hidden.
    const bool hidden = c.id == IDC_MORE_CHOICE || std::find(std::begin(PARTY_BUTTONS), std::end(PARTY_BUTTONS), c.id) !=
                                                        std::end(PARTY_BUTTONS);
    // Created at zero size; layoutMoreControls gives the real places. The id passed as the menu
    // handle of a child window is what GetDlgItem finds it by.
    CreateWindowExW(c.exStyle, c.className, textToWide(c.text).c_str(), WS_CHILD | (hidden ? 0 : WS_VISIBLE) | c.style,
                    0, 0, 0, 0, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), instance, nullptr);
  }
  HWND tabs = GetDlgItem(window, IDC_MORE_TABS);
  for (int i = 0; i < FIELD_TAB_COUNT; ++i) {
    // `title` outlives the TCM_INSERTITEMW send because pszText points into it, and data() gives
    // the non-const pointer TCITEMW takes.
    std::wstring title = textToWide(TAB_TITLES[i]);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title.data();
    SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  addFieldColumns(GetDlgItem(window, IDC_MORE_LIST));
}

void showPartyControls(HWND window, bool party) {
  // SW_SHOWNA shows a control without activating it, so the focus stays where it was.
  for (const int id : {IDC_MORE_SET, IDC_MORE_RANGE}) ShowWindow(GetDlgItem(window, id), party ? SW_HIDE : SW_SHOWNA);
  for (const int id : PARTY_BUTTONS) ShowWindow(GetDlgItem(window, id), party ? SW_SHOWNA : SW_HIDE);
  SetWindowTextW(GetDlgItem(window, IDC_MORE_VALUE_LABEL), textToWide(party ? "角色：" : "新的数值：").c_str());
}

void layoutMoreControls(HWND window, SIZE size, int dpi, HFONT font) {
  // The width and height at 96 DPI: rows from the top and from the bottom,
  // the list between them.
  const int w = MulDiv(size.cx, BASE_DPI, dpi);
  // For example, a client of 840×660 at 144 DPI gives w = 560 and h = 440. The list then gets 440
  // − 72 − 96 = 272 rows, and the bottom rows sit at fixed distances from the bottom edge.
  const int h = MulDiv(size.cy, BASE_DPI, dpi);
  const int right = w - 8;
  // Value box and choice box share one place, as 设为 and 加入 share a left edge. The count label ends
  // 8 short of 保存修改.
  const Place places[] = {
      {IDC_MORE_TABS, 8, 8, w - 16, 26},
      {IDC_MORE_FILTER_LABEL, 8, 40, 40, 24},
      {IDC_MORE_FILTER, 48, 40, 140, 24},
      {IDC_MORE_HELD_ONLY, 196, 40, 104, 24},
      {IDC_MORE_CHANGED_ONLY, 304, 40, 124, 24},
      {IDC_MORE_LIST, 8, 72, w - 16, h - 72 - 96},
      {IDC_MORE_VALUE_LABEL, 8, h - 88, 64, 24},
      {IDC_MORE_VALUE, 72, h - 88, 112, 24},
      // A combo box's height holds its dropped list.
      {IDC_MORE_CHOICE, 72, h - 88, 112, 200},
      {IDC_MORE_JOIN, 192, h - 88, 56, 24},
      {IDC_MORE_LEAVE, 252, h - 88, 56, 24},
      {IDC_MORE_UP, 312, h - 88, 56, 24},
      {IDC_MORE_DOWN, 372, h - 88, 56, 24},
      {IDC_MORE_SET, 192, h - 88, 64, 24},
      {IDC_MORE_RANGE, 264, h - 88, right - 264, 24},
      {IDC_MORE_STATUS, 8, h - 60, w - 16, 24},
      {IDC_MORE_COUNT, 8, h - 32, right - 160 - 8, 24},
      {IDC_MORE_SAVE, right - 160, h - 32, 76, 24},
      {IDC_MORE_DISCARD, right - 76, h - 32, 76, 24},
  };
  for (const Place& p : places) {
    HWND control = GetDlgItem(window, p.id);
    // Edges scaled, not sizes: controls side by side stay apart at any DPI.
    const int left = scaledForDpi(p.left, dpi);
    const int top = scaledForDpi(p.top, dpi);
    // Both edges pass through the same scaling, so the 8-pixel gap between the filter (48..188)
    // and 只显示拥有的 (196) scales with them and rounding never overlaps the two. A client too small
    // for the layout (h below 168 makes the list negative) gets a zero size.
    const int width = std::max(scaledForDpi(p.left + p.width, dpi) - left, 0);
    const int height = std::max(scaledForDpi(p.top + p.height, dpi) - top, 0);
    SetWindowPos(control, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // FALSE skips a repaint per control; the window is invalidated once after all are placed.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  // Columns are fitted only after the list has its new width.
  fitFieldColumns(GetDlgItem(window, IDC_MORE_LIST), dpi);
  InvalidateRect(window, nullptr, TRUE);
}

SIZE moreWindowSizeForDpi(int dpi) { return outerSize(OPENING_CLIENT, dpi); }
SIZE moreWindowMinimumSize(int dpi) { return outerSize(LEAST_CLIENT, dpi); }
