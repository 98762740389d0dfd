/*
 * Creates the main window's child controls from one fixed table, in which each entry gives a
 * control id, a kind, a position, a size, a caption, a color and a flag. createControls walks the
 * table in order. For each entry it maps the kind to a window class and styles, creates the child
 * with the entry's id, and gives it the stock GUI font. controlSpecs and findControlSpec expose
 * the same table, so other code can read an entry's color and flag, either by scanning the table
 * or by looking up an id.
 */
#include "window_layout.h"

#include <iterator>

#include "resource.h"
#include "wide_text.h"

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
    {IDC_CREDIT_LABEL, ControlKind::Label, 16, 152, 80, 24, "BY青柚工坊", RED, true},
    {IDC_UPDATE_BUTTON, ControlKind::Button, 224, 160, 64, 24, "检查更新", BLACK, false},
};

// Window class, style and extended style for one kind of control; createControls adds WS_CHILD and
// WS_VISIBLE to the style.
struct ClassAndStyle {
  const wchar_t* className;
  DWORD style;
  DWORD exStyle;
};

ClassAndStyle classAndStyle(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
      // BS_MULTILINE lets a caption too long for the 64-pixel width wrap onto a second line.
      return {L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE | BS_CENTER | BS_VCENTER, 0};
    case ControlKind::Label:
      // Drawn by the window; SS_NOTIFY makes a press land on the label
      // instead of falling through to the window body.
      return {L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0};
    case ControlKind::Edit:
      // ES_WANTRETURN keeps Enter in the box as a new line, and WS_EX_CLIENTEDGE gives it the
      // sunken border.
      return {L"EDIT", WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE};
  }
  // Reached only for a value outside the enum: a plain static with no extra styles.
  return {L"STATIC", 0, 0};
}

}  // namespace

// Sets count to the table's size (8 entries) and returns the static table itself, which lives as
// long as the program.
const ControlSpec* controlSpecs(int& count) {
  count = static_cast<int>(std::size(CONTROLS));
  return CONTROLS;
}

// Linear scan where the first match wins; returns nullptr for an id the table lacks.
const ControlSpec* findControlSpec(int id) {
  for (const ControlSpec& spec : CONTROLS) {
    if (spec.id == id) return &spec;
  }
  return nullptr;
}

void createControls(HWND window) {
  const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  for (const ControlSpec& spec : CONTROLS) {
    const ClassAndStyle cs = classAndStyle(spec.kind);
    // For a child window the HMENU argument is its control id, so notifications from this control
    // carry spec.id.
    HWND control = CreateWindowExW(cs.exStyle, cs.className, textToWide(spec.text).c_str(),
                                   WS_CHILD | WS_VISIBLE | cs.style, spec.left, spec.top, spec.width, spec.height,
                                   window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), instance, nullptr);
    // FALSE asks for no repaint now; the font applies when the control is next drawn.
    SendMessageW(control, WM_SETFONT, font, FALSE);
  }
}
