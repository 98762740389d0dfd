#include "main_window.h"

#include <shellapi.h>

#include <algorithm>

#include "dpi.h"
#include "drawn_labels.h"
#include "main_window_layout.h"
#include "main_window_state.h"
#include "main_window_view.h"
#include "money_edit.h"
#include "more_window.h"
#include "open_dialog.h"
#include "resource.h"
#include "save_commands.h"
#include "session/save_session.h"
#include "summary_labels.h"
#include "text/wide_text.h"
#include "web_links.h"
#include "window_drag.h"
#include "window_menu.h"

namespace {

// Posted to the window to give the focus back once the command that is
// running (and may have disabled the control) has ended.
constexpr UINT WM_RESTORE_FOCUS = WM_APP + 1;
// Posted at start-up to open the save named on the command line.
constexpr UINT WM_OPEN_PATH = WM_APP + 2;

MainWindow* stateOf(HWND window) { return reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

// The window of `dpi`: its size (at `topLeft`), its controls and the
// summary's labels, and their font.
void layoutWindow(MainWindow& w, int dpi, POINT topLeft) {
  w.font = layoutForDpi(w.window, dpi, topLeft, w.font);
  layoutSummaryLabels(w.window, w.summaryTips, dpi, w.font);
  w.dpi = dpi;
}

// The controls, centred on the primary screen at the DPI of the monitor the
// window is on, translucent, the buttons of a save disabled until one is
// open; a save dropped onto the window opens.
void onCreate(MainWindow& w) {
  HWND window = w.window;
  w.session.view = mainWindowView(w);
  SendMessageW(window, WM_SETICON, ICON_BIG, GetClassLongPtrW(window, GCLP_HICON));
  SendMessageW(window, WM_SETICON, ICON_SMALL, GetClassLongPtrW(window, GCLP_HICONSM));
  createControls(window);
  w.summaryTips = createSummaryLabels(window);
  filterMoneyEditTyping(control(w, IDC_MONEY_EDIT));
  const int dpi = dpiOfWindow(window);
  const SIZE size = windowSizeForDpi(dpi);
  layoutWindow(w, dpi, {(GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2});
  SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(std::clamp(WINDOW_ALPHA, 0, 255)), LWA_ALPHA);
  w.fileFilter = dialogFilter(SAVE_FILE_FILTER);
  EnableWindow(control(w, IDC_SAVE_BUTTON), FALSE);
  EnableWindow(control(w, IDC_MORE_BUTTON), FALSE);  // until a save is open
  SetWindowTextW(window, textToWide(WINDOW_CAPTION).c_str());
  DragAcceptFiles(window, TRUE);
  addWindowMenu(window);
}

void noteFocus(MainWindow& w) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(w.window, focus)) w.lastFocus = focus;
}

// The exit button: the save closed, the session's texts released, and the
// program ended at once (ExitProcess: no window is destroyed, no state
// deleted), with exit code 0.
void onExitClicked(MainWindow& w) {
  if (!settlePendingChanges(w.window)) return;
  closeSave(w.session.state, w.session.view);
  releaseStateTexts(w.session.state);
  ExitProcess(0);
}

void onCommand(MainWindow& w, WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // A click has just given the control the focus, before the command may
  // open a dialog that takes it away.
  noteFocus(w);
  if (id == IDC_OPEN_BUTTON && code == BN_CLICKED) return onOpenClicked(w);
  if (id == IDC_SAVE_BUTTON && code == BN_CLICKED) return onSaveClicked(w);
  if (id == IDC_MORE_BUTTON && code == BN_CLICKED) return openMoreWindow(w.window, w.session);
  if (id == IDC_EXIT_BUTTON && code == BN_CLICKED) return onExitClicked(w);
  if (id == IDC_UPDATE_BUTTON && code == BN_CLICKED) return onCheckUpdateClicked();
  if (id == IDC_CREDIT_LABEL && code == STN_CLICKED) return onCreditPressed();  // sent on the press
}

// Moved to a monitor of another DPI, or that monitor's scale changed: the
// place Windows suggests, the layout of the new DPI.
void onDpiChanged(MainWindow& w, WPARAM wParam, LPARAM lParam) {
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  layoutWindow(w, HIWORD(wParam), {suggested->left, suggested->top});
}

// As a dialog does: the control that had the focus gets it back when the
// window is active again (after the open dialog or a message box).
void onActivate(const MainWindow& w, WPARAM wParam) {
  if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(w.window, WM_RESTORE_FOCUS, 0, 0);
}

void onRestoreFocus(const MainWindow& w) {
  HWND window = w.window;
  if (GetActiveWindow() != window) return;
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window, focus)) return;  // a control has it already
  HWND last = w.lastFocus;
  // A control that is disabled meanwhile hands the focus on, as in a dialog.
  HWND target = last != nullptr && IsWindowEnabled(last) && IsWindowVisible(last)
                    ? last
                    : GetNextDlgTabItem(window, last, FALSE);
  if (target != nullptr) SetFocus(target);
}

void onOpenPath(MainWindow& w) {
  const std::wstring path = std::move(w.pathToOpen);
  w.pathToOpen.clear();
  if (!path.empty()) openSaveAt(w, path);
}

// A save dropped onto the window: the first file, when several are.
void onFilesDropped(MainWindow& w, HDROP drop) {
  std::wstring path(32768, L'\0');
  path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  DragFinish(drop);
  if (!path.empty()) openSaveAt(w, path);
}

// The program is left as the close button or Alt+F4 asks, unless the
// player keeps the changes not yet saved.
bool onCloseAsked(const MainWindow& w) { return settlePendingChanges(w.window); }

void onDestroy(MainWindow& w) {
  closeSave(w.session.state, w.session.view);
  PostQuitMessage(0);
}

// The state is made with the window and goes with it (the session's texts
// with it).
void adoptState(HWND window) {
  auto* w = new MainWindow;
  w->window = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(w));
}

void dropState(HWND window, MainWindow* w) {
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  delete w;
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) adoptState(window);
  MainWindow* w = stateOf(window);
  if (w == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE: onCreate(*w); return 0;
    case WM_COMMAND: onCommand(*w, wParam); return 0;
    case WM_DRAWITEM: onDrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), w->font); return TRUE;
    case WM_SETCURSOR: if (onSetLabelCursor(window, reinterpret_cast<HWND>(wParam))) return TRUE; break;
    case WM_CTLCOLORSTATIC: if (HBRUSH b = summaryLabelBrush(wParam, lParam)) return reinterpret_cast<LRESULT>(b); break;
    case WM_LBUTTONDOWN: onBodyLeftDown(window, w->drag, lParam); return 0;
    case WM_MOUSEMOVE: onBodyMouseMove(window, w->drag); return 0;
    case WM_LBUTTONUP: onBodyLeftUp(window, w->drag); return 0;
    case WM_CAPTURECHANGED: onCaptureLost(w->drag); return 0;
    case WM_DPICHANGED: onDpiChanged(*w, wParam, lParam); return 0;
    case WM_ACTIVATE: onActivate(*w, wParam); break;
    case WM_RESTORE_FOCUS: onRestoreFocus(*w); return 0;
    case WM_OPEN_PATH: onOpenPath(*w); return 0;
    case WM_SAVE_WRITTEN: showSaveState(*w, false); return 0;
    case WM_DROPFILES: onFilesDropped(*w, reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CONTEXTMENU: onContextMenu(*w, lParam); return 0;
    case WM_SYSCOMMAND: if (onMenuCommand(*w, static_cast<UINT>(wParam & 0xFFF0))) return 0; break;
    case WM_CLOSE: if (!onCloseAsked(*w)) return 0; break;
    case WM_QUERYENDSESSION: return onCloseAsked(*w) ? TRUE : FALSE;  // logging off or shutting down
    case WM_DESTROY: onDestroy(*w); return 0;
    case WM_NCDESTROY: dropState(window, w); break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND createMainWindow(HINSTANCE instance) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;  // a second press arrives as a double click and starts no drag
  wc.lpfnWndProc = windowProcedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP_ICON));
  wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP_ICON), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = MAIN_WINDOW_CLASS;
  if (!RegisterClassExW(&wc)) return nullptr;
  return CreateWindowExW(0, MAIN_WINDOW_CLASS, textToWide(INITIAL_CAPTION).c_str(), WINDOW_STYLE, 0, 0, WINDOW_WIDTH,
                         WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
}

void openWhenRunning(HWND window, const std::wstring& path) {
  if (MainWindow* w = stateOf(window)) w->pathToOpen = path;
  PostMessageW(window, WM_OPEN_PATH, 0, 0);
}

void rememberFocus(HWND window) {
  if (MainWindow* w = stateOf(window)) noteFocus(*w);
}
