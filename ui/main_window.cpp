#include "main_window.h"

#include <algorithm>

#include <shellapi.h>

#include "dpi.h"
#include "session/money_field.h"
#include "more_window.h"
#include "open_dialog.h"
#include "resource.h"
#include "restore_command.h"
#include "session/save_open.h"
#include "summary_labels.h"
#include "text/wide_text.h"
#include "window_layout.h"
#include "window_menu.h"

namespace {

void onOpenClicked() {
  if (!settlePendingChanges()) return;
  onOpenSave(editorState(), editorView());
  showSaveState();
  offerAskedRestore();
}

void onSaveClicked() {
  onSaveChanges(editorState(), editorView());
  showSaveState();
}

// The program is left as the close button or Alt+F4 asks, unless the
// player keeps the changes not yet saved.
bool onCloseAsked() { return settlePendingChanges(); }

void onCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // A click has just given the control the focus, before the command may
  // open a dialog that takes it away.
  rememberFocus();
  if (id == IDC_OPEN_BUTTON && code == BN_CLICKED) return onOpenClicked();
  if (id == IDC_SAVE_BUTTON && code == BN_CLICKED) return onSaveClicked();
  if (id == IDC_MORE_BUTTON && code == BN_CLICKED) return openMoreWindow();
  if (id == IDC_EXIT_BUTTON && code == BN_CLICKED) return onExitClicked();
  if (id == IDC_UPDATE_BUTTON && code == BN_CLICKED) return onCheckUpdateClicked();
  if (id == IDC_CREDIT_LABEL && code == STN_CLICKED) return onCreditPressed();  // sent on the press
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: onCommand(wParam); return 0;
    case WM_DRAWITEM: onDrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_SETCURSOR: if (onSetLabelCursor(reinterpret_cast<HWND>(wParam))) return TRUE; break;
    case WM_CTLCOLORSTATIC: if (HBRUSH b = summaryLabelBrush(wParam, lParam)) return reinterpret_cast<LRESULT>(b); break;
    case WM_LBUTTONDOWN: onBodyLeftDown(lParam); return 0;
    case WM_MOUSEMOVE: onBodyMouseMove(); return 0;
    case WM_LBUTTONUP: onBodyLeftUp(); return 0;
    case WM_CAPTURECHANGED: onCaptureLost(); return 0;
    case WM_DPICHANGED: onDpiChanged(wParam, lParam); return 0;
    case WM_ACTIVATE: onActivate(wParam); break;
    case WM_RESTORE_FOCUS: onRestoreFocus(); return 0;
    case WM_OPEN_PATH: onOpenPath(); return 0;
    case WM_DROPFILES: onFilesDropped(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_CONTEXTMENU: onContextMenu(lParam); return 0;
    case WM_SYSCOMMAND: if (onMenuCommand(static_cast<UINT>(wParam & 0xFFF0))) return 0; break;
    case WM_CLOSE: if (!onCloseAsked()) return 0; break;
    case WM_DESTROY: onWindowDestroying(); PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

// The commands, then the window as the command left the save: the summary
// labels, the button of more changes, and that window's rows.
void showSaveState() {
  const SaveEditorState& state = editorState();
  const bool open = static_cast<bool>(state.stored.saveFile);
  showSummaryLabels(mainWindow().window, state);
  EnableWindow(control(IDC_MORE_BUTTON), open ? TRUE : FALSE);
  moreWindowFollowSave();
}

void openSaveAt(const std::wstring& path) {
  if (!settlePendingChanges()) return;
  mainWindow().lastChosenPath = path;
  EditorView view = editorView();
  view.askOpenPath = [text = wideToText(path)]() -> std::optional<Text> { return text; };
  onOpenSave(editorState(), view);
  showSaveState();
  offerAskedRestore();
}

void onOpenPath() {
  const std::wstring path = std::move(mainWindow().pathToOpen);
  mainWindow().pathToOpen.clear();
  if (!path.empty()) openSaveAt(path);
}

// A save dropped onto the window: the first file, when several are.
void onFilesDropped(HDROP drop) {
  std::wstring path(32768, L'\0');
  path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  DragFinish(drop);
  if (!path.empty()) openSaveAt(path);
}

MainWindow& mainWindow() {
  static MainWindow window;
  return window;
}

SaveEditorState& editorState() {
  static SaveEditorState state;
  return state;
}

HWND control(int id) { return GetDlgItem(mainWindow().window, id); }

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

  HWND window = CreateWindowExW(0, MAIN_WINDOW_CLASS, textToWide(INITIAL_CAPTION).c_str(), WINDOW_STYLE, 0, 0,
                                WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return nullptr;
  mainWindow().window = window;
  SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(wc.hIcon));
  SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(wc.hIconSm));
  createControls(window);
  createSummaryLabels(window);
  filterMoneyEditTyping(control(IDC_MONEY_EDIT));
  // Centred on the primary screen at the DPI of the monitor it is on.
  const int dpi = dpiOfWindow(window);
  const SIZE size = windowSizeForDpi(dpi);
  MainWindow& w = mainWindow();
  w.font = layoutForDpi(window, dpi, {(GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2, (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2},
                        w.font);
  w.dpi = dpi;
  return window;
}

void onWindowCreated() {
  HWND window = mainWindow().window;
  SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(window, 0, static_cast<BYTE>(std::clamp(WINDOW_ALPHA, 0, 255)), LWA_ALPHA);
  mainWindow().fileFilter = dialogFilter(SAVE_FILE_FILTER);
  editorState().dragging = 0;
  EnableWindow(control(IDC_SAVE_BUTTON), FALSE);
  EnableWindow(control(IDC_MORE_BUTTON), FALSE);  // until a save is open
  SetWindowTextW(window, textToWide(WINDOW_CAPTION).c_str());
  DragAcceptFiles(window, TRUE);  // a save dropped onto the window opens
  addWindowMenu(window);
}

void onWindowDestroying() { closeSave(editorState(), editorView()); }

// Moved to a monitor of another DPI, or that monitor's scale changed: the
// place Windows suggests, the layout of the new DPI.
void onDpiChanged(WPARAM wParam, LPARAM lParam) {
  const auto* suggested = reinterpret_cast<const RECT*>(lParam);
  MainWindow& w = mainWindow();
  w.font = layoutForDpi(w.window, HIWORD(wParam), {suggested->left, suggested->top}, w.font);
  w.dpi = HIWORD(wParam);
}

void rememberFocus() {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(mainWindow().window, focus)) mainWindow().lastFocus = focus;
}

// As a dialog does: the control that had the focus gets it back when the
// window is active again (after the open dialog or a message box).
void onActivate(WPARAM wParam) {
  if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(mainWindow().window, WM_RESTORE_FOCUS, 0, 0);
}

void onRestoreFocus() {
  HWND window = mainWindow().window;
  if (GetActiveWindow() != window) return;
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(window, focus)) return;  // a control has it already
  HWND last = mainWindow().lastFocus;
  // A control that is disabled meanwhile hands the focus on, as in a dialog.
  HWND target = last != nullptr && IsWindowEnabled(last) && IsWindowVisible(last)
                    ? last
                    : GetNextDlgTabItem(window, last, FALSE);
  if (target != nullptr) SetFocus(target);
}

void onExitClicked() {
  if (!settlePendingChanges()) return;
  closeSave(editorState(), editorView());
  endProgram(0);
}
