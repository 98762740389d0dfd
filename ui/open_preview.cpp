/*
 * Adds a three-line preview panel to the open dialog by a hook and a dialog template. When the
 * dialog starts and at each change of selection, the hook asks the dialog for the selected path.
 * It reads that file's summary and writes it, or a one-line reason, into the panel's three static
 * controls.
 */
#include "open_preview.h"

#include <string>
#include <vector>

#include "resource.h"
#include "store/save_file_summary.h"
#include "session/save_open.h"
#include "save/summary_lines.h"
#include "text/wide_text.h"
#include "work_area.h"

namespace {

constexpr int PREVIEW_LINES = 3;

const Text SEPARATOR = " · ";

// summaryLines' seven (money, play time, save count, steps, map, party,
// changed) in three: the numbers, the map and the time, the party.
std::vector<std::wstring> previewLines(const SaveSummary& summary) {
  std::vector<std::wstring> l;
  for (const std::string& line : summaryLines(summary)) l.push_back(utf8ToWide(line));
  const std::wstring separator = textToWide(SEPARATOR);
  return {l[0] + separator + l[1] + separator + l[2] + separator + l[3], l[4] + separator + l[6], l[5]};
}


void showLines(HWND panel, const std::vector<std::wstring>& lines) {
  for (int i = 0; i < PREVIEW_LINES; ++i) {
    // Missing lines are blanked, so an empty vector clears all three and a one-line message clears
    // the other two.
    const std::wstring text = static_cast<std::size_t>(i) < lines.size() ? lines[static_cast<std::size_t>(i)] : L"";
    SetDlgItemTextW(panel, IDC_PREVIEW_FIRST_LINE + i, text.c_str());
  }
}

// The selected file's summary, or why it is none; nothing for a folder or
// no selection. Nothing of the file shown before stays.
void showPreview(HWND panel) {
  // The buffer holds 32768 wide characters, enough for the longest extended-length path; a result
  // of zero or less leaves the panel cleared.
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
    showLines(panel, previewLines(read.summary));
  } else {
    showLines(panel, {textToWide(read.reading == SaveReading::Damaged ? MESSAGE_SAVE_DAMAGED : MESSAGE_UNRECOGNISED_SAVE)});
  }
}

UINT_PTR CALLBACK previewHook(HWND panel, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    const auto* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
    // The panel is a child of the dialog, so GetParent(panel) is the dialog. It is placed within
    // its owner's work area before the first preview fills in.
    if (note->hdr.code == CDN_INITDONE) placeInsideWorkArea(GetParent(panel), GetWindow(GetParent(panel), GW_OWNER));
    if (note->hdr.code == CDN_SELCHANGE || note->hdr.code == CDN_INITDONE) showPreview(panel);
  }
  // Returning 0 leaves every message to the dialog's default handling.
  return 0;
}

}  // namespace

void addOpenPreview(OPENFILENAMEW& ofn) {
  // OFN_ENABLESIZING keeps the dialog resizable, which a hook or template otherwise turns off.
  ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLESIZING;
  ofn.hInstance = GetModuleHandleW(nullptr);
  ofn.lpTemplateName = MAKEINTRESOURCEW(IDD_OPEN_PREVIEW);
  ofn.lpfnHook = previewHook;
}
