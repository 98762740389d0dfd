#include "more_window.h"

#include <algorithm>
#include <string>

#include "dpi.h"
#include "files/save_file.h"
#include "session/save_session.h"
#include "main_window.h"
#include "resource.h"
#include "text/wide_text.h"
#include "window_layout.h"

namespace {

constexpr wchar_t MORE_WINDOW_CLASS[] = L"SaveEditMoreWindow";
// Posted to give the focus back once the window is active again.
constexpr UINT WM_MORE_RESTORE_FOCUS = WM_APP + 11;

HWND item(int id) { return GetDlgItem(moreWindow().window, id); }

std::wstring textOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The filter as the engine compares it with the game's names.
std::string wideToUtf8(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                          out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

std::wstring fileNameOf(const std::wstring& path) { return path.substr(path.find_last_of(L"\\/") + 1); }

void showStatus(const Text& text) { SetWindowTextW(item(IDC_MORE_STATUS), textToWide(text).c_str()); }

void showCount() {
  const std::size_t count = changeCount(moreWindow().edits);
  const Text text = count == 0 ? Text() : "已修改 " + std::to_string(count) + " 项";
  SetWindowTextW(item(IDC_MORE_COUNT), textToWide(text).c_str());
  EnableWindow(item(IDC_MORE_SAVE), count > 0 ? TRUE : FALSE);
  EnableWindow(item(IDC_MORE_DISCARD), count > 0 ? TRUE : FALSE);
}

// The values the selected rows take, and why a selected row that cannot
// change cannot.
void onSelectionChanged() {
  const MoreWindow& m = moreWindow();
  HWND list = item(IDC_MORE_LIST);
  SetWindowTextW(item(IDC_MORE_RANGE), textToWide(rangeText(m.edits, selectedFieldKeys(list))).c_str());
  int row = -1;
  while ((row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED))) >= 0) {
    if (static_cast<std::size_t>(row) < m.rows.size() && !m.rows[static_cast<std::size_t>(row)].editable) {
      return showStatus("不能修改：" + m.rows[static_cast<std::size_t>(row)].why);
    }
  }
}

// The rows of the tab, as the filter and the check box choose them.
// `sameRows`: the rows shown before with their values as they are now, the
// selection kept; otherwise none is selected and the list starts at its top.
void showRows(bool sameRows) {
  MoreWindow& m = moreWindow();
  HWND list = item(IDC_MORE_LIST);
  const bool heldOnly = IsDlgButtonChecked(m.window, IDC_MORE_HELD_ONLY) == BST_CHECKED;
  m.rows = fieldRows(m.edits, m.tab, wideToUtf8(textOf(item(IDC_MORE_FILTER))), heldOnly);
  if (!sameRows) ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SendMessageW(list, LVM_SETITEMCOUNT, m.rows.size(), sameRows ? LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL : 0);
  if (!sameRows && !m.rows.empty()) ListView_EnsureVisible(list, 0, FALSE);
  InvalidateRect(list, nullptr, FALSE);
  showCount();
  showStatus("");
  onSelectionChanged();
}

// The open save, read afresh with its game's names: its rows, its name in
// the caption.
void showSave() {
  MoreWindow& m = moreWindow();
  m.savePath = mainWindow().lastChosenPath;
  loadFieldEdits(m.edits, editorState().stored.saveContent, readGameData(folderOf(wideToText(m.savePath))));
  SetWindowTextW(m.window, (textToWide("更多修改 - ") + fileNameOf(m.savePath)).c_str());
  showRows(false);
  showStatus(gameRunningNotice(editorState()));  // the game, running, may write over the change
}

void onTabChanged() {
  MoreWindow& m = moreWindow();
  m.tab = static_cast<FieldTab>(SendMessageW(item(IDC_MORE_TABS), TCM_GETCURSEL, 0, 0));
  showRows(false);
}

void stepTab(int step) {
  HWND tabs = item(IDC_MORE_TABS);
  const int now = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>((now + step + FIELD_TAB_COUNT) % FIELD_TAB_COUNT), 0);
  onTabChanged();  // TCM_SETCURSEL tells nobody
}

void onSetClicked() {
  MoreWindow& m = moreWindow();
  const SetOutcome outcome =
      setFieldValues(m.edits, selectedFieldKeys(item(IDC_MORE_LIST)), wideToText(textOf(item(IDC_MORE_VALUE))));
  if (outcome.done) showRows(true);
  showStatus(outcome.message);
}

// One write of every change; then both windows show the save as written
// (or, when it was refused, the main window without a save and this one
// closed). False when nothing was written.
bool saveMoreChanges() {
  if (changeCount(moreWindow().edits) == 0) return true;
  const bool saved = saveFieldEdits(editorState(), editorView(), moreWindow().edits);
  showSaveState();
  if (saved && moreWindow().window != nullptr) {
    const Text notice = gameRunningNotice(editorState());
    showStatus(notice.empty() ? Text("已保存。") : notice);
  }
  return saved;
}

void onSaveClicked() { saveMoreChanges(); }

void onDiscardClicked() {
  discardFieldEdits(moreWindow().edits);
  showRows(true);
}

void onMoreCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (id == IDC_MORE_FILTER && code == EN_CHANGE) return showRows(false);
  if (id == IDC_MORE_HELD_ONLY && code == BN_CLICKED) return showRows(false);
  if (id == IDC_MORE_SET && code == BN_CLICKED) return onSetClicked();
  if (id == IDC_MORE_SAVE && code == BN_CLICKED) return onSaveClicked();
  if (id == IDC_MORE_DISCARD && code == BN_CLICKED) return onDiscardClicked();
}

LRESULT onMoreNotify(NMHDR& note) {
  if (note.idFrom == IDC_MORE_TABS && note.code == TCN_SELCHANGE) {
    onTabChanged();
    return 0;
  }
  if (note.idFrom != IDC_MORE_LIST) return 0;
  switch (note.code) {
    case LVN_GETDISPINFOW: onFieldListText(reinterpret_cast<NMLVDISPINFOW&>(note)); return 0;
    case LVN_ITEMCHANGED:
      if (reinterpret_cast<const NMLISTVIEW&>(note).uChanged & LVIF_STATE) onSelectionChanged();
      return 0;
    case LVN_ODSTATECHANGED: onSelectionChanged(); return 0;
    case NM_CUSTOMDRAW: return onFieldListDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(note));
  }
  return 0;
}

void onMoreSize(HWND window, WPARAM wParam, LPARAM lParam) {
  if (wParam == SIZE_MINIMIZED) return;
  const MoreWindow& m = moreWindow();
  layoutMoreControls(window, {LOWORD(lParam), HIWORD(lParam)}, m.dpi, m.font);
}

void onMoreMinMax(MINMAXINFO& info) {
  const SIZE least = moreWindowMinimumSize(moreWindow().dpi);
  info.ptMinTrackSize = {least.cx, least.cy};
}

// Moved to a monitor of another DPI: the place Windows suggests, the font
// and layout of the new DPI.
void onMoreDpiChanged(HWND window, WPARAM wParam, LPARAM lParam) {
  MoreWindow& m = moreWindow();
  m.dpi = HIWORD(wParam);
  m.font = windowFont(m.dpi, m.font);
  const auto* r = reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(window, &client);
  layoutMoreControls(window, {client.right, client.bottom}, m.dpi, m.font);
}

// As a dialog does: the control that had the focus gets it back when the
// window is active again (after a message box).
void onMoreActivate(HWND window, WPARAM wParam) {
  HWND focus = GetFocus();
  if (LOWORD(wParam) == WA_INACTIVE) {
    if (focus != nullptr && IsChild(window, focus)) moreWindow().lastFocus = focus;
    return;
  }
  PostMessageW(window, WM_MORE_RESTORE_FOCUS, 0, 0);
}

void onMoreRestoreFocus(HWND window) {
  if (GetActiveWindow() != window) return;
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window, focus)) return;
  HWND last = moreWindow().lastFocus;
  HWND target = last != nullptr && IsWindow(last) && IsWindowEnabled(last) && IsWindowVisible(last)
                    ? last
                    : GetNextDlgTabItem(window, last, FALSE);
  if (target != nullptr) SetFocus(target);
}

void onMoreClose(HWND window) {
  // A save that fails closes the save, and this window with it.
  if (settlePendingChanges() && IsWindow(window)) DestroyWindow(window);
}

void onMoreDestroyed() {
  MoreWindow& m = moreWindow();
  if (m.font != nullptr && m.font != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(m.font);
  m = MoreWindow{};
}

LRESULT CALLBACK moreWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: onMoreCommand(wParam); return 0;
    case WM_NOTIFY: return onMoreNotify(*reinterpret_cast<NMHDR*>(lParam));
    case WM_SIZE: onMoreSize(window, wParam, lParam); return 0;
    case WM_GETMINMAXINFO: onMoreMinMax(*reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case WM_DPICHANGED: onMoreDpiChanged(window, wParam, lParam); return 0;
    case WM_ACTIVATE: onMoreActivate(window, wParam); break;
    case WM_MORE_RESTORE_FOCUS: onMoreRestoreFocus(window); return 0;
    case WM_CLOSE: onMoreClose(window); return 0;
    case WM_DESTROY: onMoreDestroyed(); return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool registerMoreWindowClass(HINSTANCE instance) {
  static bool registered = false;
  if (registered) return true;
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&controls);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = moreWindowProcedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = MORE_WINDOW_CLASS;
  registered = RegisterClassExW(&wc) != 0;
  return registered;
}

// Its size at `dpi`, in the middle of the work area of the monitor it is
// on, and inside it.
void placeForDpi(HWND window, int dpi) {
  const SIZE size = moreWindowSizeForDpi(dpi);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(mainWindow().window, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  const LONG width = std::min<LONG>(size.cx, work.right - work.left);
  const LONG height = std::min<LONG>(size.cy, work.bottom - work.top);
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

MoreWindow& moreWindow() {
  static MoreWindow window;
  return window;
}

void openMoreWindow() {
  if (!editorState().stored.saveFile) return editorView().showMessage("请先打开存档。", MessageIcon::Error);
  MoreWindow& m = moreWindow();
  if (m.window != nullptr) {
    if (IsIconic(m.window)) ShowWindow(m.window, SW_RESTORE);
    SetForegroundWindow(m.window);
    return;
  }
  HWND owner = mainWindow().window;
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE));
  if (!registerMoreWindowClass(instance)) return;
  // Made hidden on the main window's monitor, then sized for that
  // monitor's DPI, which the window knows once it is there.
  RECT at{};
  GetWindowRect(owner, &at);
  HWND window = CreateWindowExW(0, MORE_WINDOW_CLASS, L"", MORE_WINDOW_STYLE, at.left, at.top, 100, 100, owner,
                                nullptr, instance, nullptr);
  if (window == nullptr) return;
  m.window = window;
  m.dpi = dpiOfWindow(window);
  m.font = windowFont(m.dpi, m.font);
  createMoreControls(window);
  placeForDpi(window, m.dpi);
  RECT client{};
  GetClientRect(window, &client);
  layoutMoreControls(window, {client.right, client.bottom}, m.dpi, m.font);
  showSave();
  ShowWindow(window, SW_SHOWNORMAL);
  SetFocus(item(IDC_MORE_LIST));
}

bool settlePendingChanges() {
  MoreWindow& m = moreWindow();
  const std::size_t count = m.window != nullptr ? changeCount(m.edits) : 0;
  if (count == 0) return true;
  const int answer =
      messageBox("有 " + std::to_string(count) + " 项修改还没有保存，要保存吗？", MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) return saveMoreChanges();
  if (answer != IDNO) return false;
  discardFieldEdits(m.edits);
  showRows(true);
  return true;
}

void moreWindowFollowSave() {
  MoreWindow& m = moreWindow();
  if (m.window == nullptr) return;
  const SaveEditorState& state = editorState();
  if (!state.stored.saveFile) {
    DestroyWindow(m.window);  // nothing left to change; its changes were settled or refused with the save
    return;
  }
  if (mainWindow().lastChosenPath != m.savePath) return showSave();
  readFieldEdits(m.edits, state.stored.saveContent);
  showRows(true);
}

void enableMoreWindow(bool enabled) {
  if (moreWindow().window != nullptr) EnableWindow(moreWindow().window, enabled ? TRUE : FALSE);
}

bool handleMoreWindowKey(const MSG& msg) {
  HWND window = moreWindow().window;
  if (msg.message != WM_KEYDOWN || window == nullptr) return false;
  if (msg.hwnd != window && !IsChild(window, msg.hwnd)) return false;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  switch (msg.wParam) {
    case VK_TAB: {
      if (control) {
        stepTab(shift ? -1 : 1);
        return true;
      }
      HWND next = GetNextDlgTabItem(window, GetFocus(), shift ? TRUE : FALSE);
      if (next != nullptr) SetFocus(next);
      return true;
    }
    case 'S':
      if (!control) return false;
      saveMoreChanges();
      return true;
    case VK_RETURN:
      if (msg.hwnd != item(IDC_MORE_VALUE)) return false;
      onSetClicked();
      return true;
    case VK_ESCAPE:
      if (msg.hwnd == item(IDC_MORE_VALUE)) {
        SetWindowTextW(msg.hwnd, L"");
      } else {
        PostMessageW(window, WM_CLOSE, 0, 0);
      }
      return true;
  }
  return false;
}
