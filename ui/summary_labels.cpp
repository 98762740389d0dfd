#include "summary_labels.h"

#include <iterator>
#include <string>
#include <vector>

#include "dpi.h"
#include "resource.h"
#include "summary_lines.h"
#include "text/wide_text.h"

namespace {

struct SummaryLabel {
  int id;
  int left, top, width, height;  // at 96 DPI, in the window's client area
};

// Free space of the 312 x 223 window: right of the open button, between the
// money row and the beta notice, and between the credit label and the
// buttons on the right.
const SummaryLabel LABELS[] = {
    {IDC_SUMMARY_PLAY, 80, 10, 220, 16},
    {IDC_SUMMARY_MAP, 80, 64, 220, 16},
    {IDC_SUMMARY_PARTY, 104, 116, 112, 32},
    {IDC_SUMMARY_CHANGED, 104, 152, 112, 32},
};


}  // namespace

void createSummaryLabels(HWND window) {
  const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
  for (const SummaryLabel& label : LABELS) {
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, label.left, label.top,
                    label.width, label.height, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(label.id)),
                    instance, nullptr);
  }
}

void layoutSummaryLabels(HWND window, int dpi, HFONT font) {
  for (const SummaryLabel& label : LABELS) {
    HWND control = GetDlgItem(window, label.id);
    SetWindowPos(control, nullptr, scaledForDpi(label.left, dpi), scaledForDpi(label.top, dpi),
                 scaledForDpi(label.width, dpi), scaledForDpi(label.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void showSummaryLabels(HWND window, const SaveSummary& summary, bool open) {
  // summaryLines: money, play time, save count, steps, map, party, changed.
  const std::vector<std::string> lines = open ? summaryLines(summary) : std::vector<std::string>(7);
  const std::string texts[] = {open ? lines[1] + "  " + lines[2] : "", open ? lines[4] + "  " + lines[3] : "", lines[5],
                               lines[6]};
  for (std::size_t i = 0; i < std::size(LABELS); ++i) {
    SetWindowTextW(GetDlgItem(window, LABELS[i].id), utf8ToWide(texts[i]).c_str());
  }
}

bool isSummaryLabel(HWND control) {
  const int id = GetDlgCtrlID(control);
  for (const SummaryLabel& label : LABELS) {
    if (label.id == id) return true;
  }
  return false;
}
