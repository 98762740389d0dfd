#include "summary_labels.h"

#include <commctrl.h>

#include <iterator>
#include <string>
#include <vector>

#include "dpi.h"
#include "files/save_file.h"
#include "session/save_session.h"
#include "resource.h"
#include "save/summary_lines.h"
#include "text/wide_text.h"

namespace {

struct SummaryLabel {
  int id;
  int left, top, width, height;  // at 96 DPI, in the window's client area
};

// One line each, in the free space of the window's 306 x 198 client area,
// clear of every control: right of the open button, under the money row,
// left of the save button, and under the credit label. Even numbers, so
// that no rounding at 144 DPI makes two neighbours overlap. Between the
// party and the last line, right of the credit label, the button of more
// changes. The game's warning, too long for one line, takes two over the
// whole width where the beta notice is, down to the save button: shown only
// while the game runs, the notice hidden meanwhile.
const SummaryLabel LABELS[] = {
    {IDC_SUMMARY_FILE, 80, 12, 224, 16},
    {IDC_SUMMARY_CHANGED, 80, 64, 224, 16},
    {IDC_SUMMARY_GAME, 8, 88, 296, 40},
    {IDC_SUMMARY_PARTY, 8, 130, 212, 16},
    {IDC_SUMMARY_COUNTS, 8, 178, 212, 16},
};

// Wide enough that the game's warning wraps once in its tooltip.
constexpr int TIP_WIDTH = 300;
constexpr COLORREF WARNING_RED = RGB(192, 0, 0);

const Text SEPARATOR = " · ";

RECT scaledRect(const SummaryLabel& label, int dpi) {
  const int left = scaledForDpi(label.left, dpi);
  const int top = scaledForDpi(label.top, dpi);
  return {left, top, left + scaledForDpi(label.width, dpi), top + scaledForDpi(label.height, dpi)};
}

TTTOOLINFOW toolOf(HWND window, int id) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = window;
  tool.uId = static_cast<UINT_PTR>(id);
  return tool;
}

// "Save3.rxdata · 02:03:00 · 沙漠神殿 地下二层": the map's number where its
// name is not known.
std::wstring fileLine(const SaveEditorState& state) {
  const SaveSummary& s = state.summary;
  std::wstring line = textToWide(nameOf(state.stored.savePath));
  if (s.playTimeSeconds) line += textToWide(SEPARATOR) + utf8ToWide(playTimeText(*s.playTimeSeconds));
  if (s.mapName) {
    line += textToWide(SEPARATOR) + utf8ToWide(*s.mapName);
  } else if (s.mapId) {
    line += textToWide(SEPARATOR + "地图 ") + std::to_wstring(*s.mapId);
  }
  return line;
}

// The labels' texts, in the order of LABELS.
std::vector<std::wstring> labelTexts(const SaveEditorState& state) {
  if (!state.stored.saveFile) return std::vector<std::wstring>(std::size(LABELS));
  // summaryLines: money, play time, save count, steps, map, party, changed.
  const std::vector<std::string> lines = summaryLines(state.summary);
  std::wstring changed = utf8ToWide(lines[6]);
  if (state.savedSinceOpen) changed += textToWide(" 已保存");
  return {fileLine(state), changed, textToWide(gameRunningNotice(state)), utf8ToWide(lines[5]),
          utf8ToWide(lines[2]) + textToWide(SEPARATOR) + utf8ToWide(lines[3])};
}

}  // namespace

HWND createSummaryLabels(HWND window) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  // The tips follow the pointer over the window itself: the labels let it
  // through to the body.
  HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                              0, 0, window, nullptr, instance, nullptr);
  for (const SummaryLabel& label : LABELS) {
    // The warning wraps (an ellipsis style would keep it to one line) and
    // shows only when it has something to say.
    const DWORD style = label.id == IDC_SUMMARY_GAME ? 0 : WS_VISIBLE | SS_ENDELLIPSIS;
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX | style, label.left,
                    label.top, label.width, label.height, window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(label.id)), instance, nullptr);
    TTTOOLINFOW tool = toolOf(window, label.id);
    tool.uFlags = TTF_SUBCLASS;
    tool.rect = scaledRect(label, BASE_DPI);
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  return tips;
}

void layoutSummaryLabels(HWND window, HWND tips, int dpi, HFONT font) {
  for (const SummaryLabel& label : LABELS) {
    const RECT r = scaledRect(label, dpi);
    SetWindowPos(GetDlgItem(window, label.id), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(GetDlgItem(window, label.id), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    TTTOOLINFOW tool = toolOf(window, label.id);
    tool.rect = r;
    SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, scaledForDpi(TIP_WIDTH, dpi));
}

void showSummaryLabels(HWND window, HWND tips, const SaveEditorState& state) {
  const std::vector<std::wstring> texts = labelTexts(state);
  for (std::size_t i = 0; i < std::size(LABELS); ++i) {
    SetWindowTextW(GetDlgItem(window, LABELS[i].id), texts[i].c_str());
    TTTOOLINFOW tool = toolOf(window, LABELS[i].id);
    tool.lpszText = const_cast<wchar_t*>(texts[i].c_str());
    SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  const bool warned = GetWindowTextLengthW(GetDlgItem(window, IDC_SUMMARY_GAME)) > 0;
  ShowWindow(GetDlgItem(window, IDC_SUMMARY_GAME), warned ? SW_SHOWNA : SW_HIDE);
  ShowWindow(GetDlgItem(window, IDC_BETA_LABEL), warned ? SW_HIDE : SW_SHOWNA);
}

bool isSummaryLabel(HWND control) {
  const int id = GetDlgCtrlID(control);
  for (const SummaryLabel& label : LABELS) {
    if (label.id == id) return true;
  }
  return false;
}

HBRUSH summaryLabelBrush(WPARAM dc, LPARAM label) {
  if (GetDlgCtrlID(reinterpret_cast<HWND>(label)) != IDC_SUMMARY_GAME) return nullptr;
  SetTextColor(reinterpret_cast<HDC>(dc), WARNING_RED);
  SetBkColor(reinterpret_cast<HDC>(dc), GetSysColor(COLOR_BTNFACE));
  return GetSysColorBrush(COLOR_BTNFACE);
}
