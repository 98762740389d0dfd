#include "open_preview.h"

#include <string>
#include <vector>

#include "resource.h"
#include "save_file_summary.h"
#include "save_open.h"
#include "summary_lines.h"
#include "text/wide_text.h"

namespace {

constexpr int PREVIEW_LINES = 7;


void showLines(HWND panel, const std::vector<std::wstring>& lines) {
  for (int i = 0; i < PREVIEW_LINES; ++i) {
    const std::wstring text = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : L"";
    SetDlgItemTextW(panel, IDC_PREVIEW_FIRST_LINE + i, text.c_str());
  }
}

// The selected file's summary, or why it is none; nothing for a folder or
// no selection. Nothing of the file shown before stays.
void showPreview(HWND panel) {
  std::vector<wchar_t> path(32768, L'\0');
  const LRESULT n = SendMessageW(GetParent(panel), CDM_GETFILEPATH, static_cast<WPARAM>(path.size()),
                                 reinterpret_cast<LPARAM>(path.data()));
  const DWORD attributes = n > 0 ? GetFileAttributesW(path.data()) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    showLines(panel, {});
    return;
  }
  const SaveSummaryResult read = summariseSaveAt(wideToText(path.data()));
  if (read.reading == SaveReading::Read) {
    std::vector<std::wstring> lines;
    for (const std::string& line : summaryLines(read.summary)) lines.push_back(utf8ToWide(line));
    showLines(panel, lines);
  } else {
    showLines(panel, {textToWide(read.reading == SaveReading::Damaged ? MESSAGE_SAVE_DAMAGED : MESSAGE_UNRECOGNISED_SAVE)});
  }
}

UINT_PTR CALLBACK previewHook(HWND panel, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
    if (note->hdr.code == CDN_SELCHANGE || note->hdr.code == CDN_INITDONE) showPreview(panel);
  }
  return 0;
}

}  // namespace

void addOpenPreview(OPENFILENAMEW& ofn) {
  ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING;
  ofn.hInstance = GetModuleHandleW(nullptr);
  ofn.lpTemplateName = MAKEINTRESOURCEW(IDD_OPEN_PREVIEW);
  ofn.lpfnHook = previewHook;
}
