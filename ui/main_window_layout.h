#pragma once
// What the main window looks like: its constants and the table of its
// controls, in the window's client coordinates, and their layout at a DPI
// (the summary's labels are laid out apart, summary_labels.h).
#include <windows.h>

#include "text/text.h"

constexpr int WINDOW_WIDTH = 312;   // outer size at 96 DPI, frame and title bar included
constexpr int WINDOW_HEIGHT = 223;
constexpr DWORD WINDOW_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME;
constexpr int WINDOW_ALPHA = 230;   // 0 transparent .. 255 opaque
inline const Text WINDOW_CAPTION = "《星砂奇谭单机版》存档修改器BETA";
inline const Text INITIAL_CAPTION = "存档修改器";
// The open dialog's one filter entry: description | pattern.
inline const Text SAVE_FILE_FILTER = "星砂奇谭的游戏存档|Save*.rxdata";
// The second entry when a save is chosen for its backups: a backup stands
// for its save.
inline const Text BACKUP_FILE_FILTER = "存档的备份|Save*.rxdata.BAK*";

constexpr wchar_t MAIN_WINDOW_CLASS[] = L"SaveEditMainWindow";

enum class ControlKind { Button, Label, Edit };

struct ControlSpec {
  int id;
  ControlKind kind;
  int left, top, width, height;
  Text text;
  COLORREF textColour;  // labels only
  bool handCursor;      // labels only
};

// Every control of the window, in tab order; places and sizes at 96 DPI.
const ControlSpec* controlSpecs(int& count);
const ControlSpec* findControlSpec(int id);

// Creates the controls as children of `window`, visible and enabled.
void createControls(HWND window);

// The window's outer size at `dpi`: at 96 DPI WINDOW_WIDTH x WINDOW_HEIGHT,
// elsewhere the same client area scaled, in a frame of that DPI.
SIZE windowSizeForDpi(int dpi);

// Lays the window out for `dpi`: its size (at `topLeft`), every control's
// place and size of the table scaled by dpi/96, and the default GUI font at
// that DPI, which it returns (`oldFont`, the font it replaces, is deleted
// when it was a scaled copy).
HFONT layoutForDpi(HWND window, int dpi, POINT topLeft, HFONT oldFont);
