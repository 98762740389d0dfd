/*
 * Holds the main window's table of controls and turns it into windows. createControls makes each
 * entry a child whose id is its spec id. layoutForDpi later finds each control by that id to size,
 * place and re-font it for a DPI, and windowSizeForDpi gives the outer size. Edit boxes also get
 * their text rectangle centred after each layout.
 */
#include "main_window_layout.h"

#include <algorithm>
#include <iterator>

#include "dpi.h"
#include "resource.h"
#include "text/wide_text.h"

namespace {

constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF RED = RGB(255, 0, 0);

// In tab order: the Tab key visits the buttons and the edit box in this order.
const ControlSpec CONTROLS[] = {
    {IDC_OPEN_BUTTON, ControlKind::Button, 8, 8, 64, 24, "打开存档", BLACK, false},
    {IDC_EXIT_BUTTON, ControlKind::Button, 8, 40, 64, 24, "退出", BLACK, false},
    {IDC_MONEY_LABEL, ControlKind::Label, 104, 32, 32, 24, "魔币", BLACK, false},
    {IDC_MONEY_EDIT, ControlKind::Edit, 144, 32, 104, 24, "", BLACK, false},
    {IDC_BETA_LABEL, ControlKind::Label, 56, 88, 208, 24, "此修改器为测试版，有问题请反馈给我", BLACK, true},
    {IDC_SAVE_BUTTON, ControlKind::Button, 224, 128, 64, 24, "保存修改", BLACK, false},
    {IDC_MORE_BUTTON, ControlKind::Button, 108, 150, 104, 24, "更多修改…", BLACK, false},
    {IDC_CREDIT_LABEL, ControlKind::Label, 16, 152, 80, 24, "BY青柚工坊", RED, true},
    {IDC_UPDATE_BUTTON, ControlKind::Button, 224, 160, 64, 24, "检查更新", BLACK, false},
};

// The window class and styles a ControlKind is created with; exStyle is zero except for the edit
// box's sunken edge.
struct ClassAndStyle {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

ClassAndStyle classAndStyle(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
      return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER, 0};
    case ControlKind::Label:
      // Drawn by the window; SS_NOTIFY makes a press land on the label
      // instead of falling through to the window body.
      return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0};
    case ControlKind::Edit:
      return {L"EDIT", WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE};
  }
  return {L"STATIC", 0, 0};
}

// A multi-line edit box writes its line at the top; its formatting rectangle
// moved down puts the line in the middle of the box.
void centreTextVertically(HWND edit) {
  RECT client{};
  GetClientRect(edit, &client);
  HDC dc = GetDC(edit);
  // The edit's own font is selected so the metrics measure the text it shows, and the old object
  // goes back in before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  RECT text = client;
  // With a 20-pixel client and a 16-pixel font, top is 2 and bottom 18; the max keeps top at 0
  // when the font is taller than the box.
  text.top = std::max<LONG>(0, (client.bottom - metrics.tmHeight) / 2);
  text.bottom = text.top + metrics.tmHeight;
  SendMessageW(edit, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&text));
}

}  // namespace

const ControlSpec* controlSpecs(int& count) {
  count = static_cast<int>(std::size(CONTROLS));
  return CONTROLS;
}

// A linear search of the table, which returns nullptr for an id not in it.
const ControlSpec* findControlSpec(int id) {
  for (const ControlSpec& spec : CONTROLS) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

void createControls(HWND window) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  for (const ControlSpec& spec : CONTROLS) {
    const ClassAndStyle cs = classAndStyle(spec.kind);
    // The control id travels as the HMENU argument, which is how GetDlgItem finds each control
    // later.
    CreateWindowExW(cs.exStyle, cs.className, textToWide(spec.text).c_str(), WS_CHILD | WS_VISIBLE | cs.style,
                    spec.left, spec.top, spec.width, spec.height, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
  }
}

SIZE windowSizeForDpi(int dpi) {
  if (dpi == BASE_DPI) return {WINDOW_WIDTH, WINDOW_HEIGHT};
  // The outer size of an empty client at base DPI is the frame alone. Subtracting it from the
  // constants leaves the client, which is scaled and framed again at the target DPI.
  const SIZE frame = outerSizeForClient({0, 0}, WINDOW_STYLE, 0, BASE_DPI);
  const SIZE client{scaledForDpi(WINDOW_WIDTH - frame.cx, dpi), scaledForDpi(WINDOW_HEIGHT - frame.cy, dpi)};
  return outerSizeForClient(client, WINDOW_STYLE, 0, dpi);
}

HFONT layoutForDpi(HWND window, int dpi, POINT topLeft, HFONT oldFont) {
  const SIZE size = windowSizeForDpi(dpi);
  SetWindowPos(window, nullptr, topLeft.x, topLeft.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  HFONT font = windowFont(dpi, oldFont);
  for (const ControlSpec& spec : CONTROLS) {
    HWND control = GetDlgItem(window, spec.id);
    SetWindowPos(control, nullptr, scaledForDpi(spec.left, dpi), scaledForDpi(spec.top, dpi),
                 scaledForDpi(spec.width, dpi), scaledForDpi(spec.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    // Centring comes after the move and WM_SETFONT because it reads the edit's new client
    // rectangle and font height.
    if (spec.kind == ControlKind::Edit) centreTextVertically(control);
  }
  return font;
}
