#pragma once
// The main window's state, made with the window and reached from its handle
// (GWLP_USERDATA): the session of the open save it owns, and what the
// window itself keeps between messages.
#include <windows.h>

#include <string>

#include "window_drag.h"
#include "window_session.h"

struct MainWindow {
  HWND window = nullptr;
  // The open save, shared with the window of more changes; its view is
  // EditorView on this window's controls (main_window_view.h).
  WindowSession session;
  WindowDrag drag;
  std::wstring fileFilter;      // the open dialog's filter, "description\0pattern\0\0"
  int dpi = 96;                 // the DPI the window is laid out for
  HFONT font = nullptr;         // the controls' font at that DPI
  HWND lastFocus = nullptr;     // the control that had the focus last, given it back on activation
  std::wstring pathToOpen;      // a save named on the command line, opened once the message loop runs
  HWND summaryTips = nullptr;   // the summary labels' tooltips, their whole texts
};

inline HWND control(const MainWindow& w, int id) { return GetDlgItem(w.window, id); }
