#pragma once
// The list of the window of more changes: a virtual list (the rows live in
// the window's state, the list asks for each text as it shows it), in
// columns 编号, 名称, 数值; a change not yet saved marked "*" before its
// value (and what it follows after it), a row that cannot be changed in grey.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "session/field_edits.h"

void addFieldColumns(HWND list);
void fitFieldColumns(HWND list, int dpi);
// The list's requests, answered from `rows`, the rows it shows.
void onFieldListText(NMLVDISPINFOW& info, const std::vector<FieldRow>& rows);
LRESULT onFieldListDraw(NMLVCUSTOMDRAW& draw, const std::vector<FieldRow>& rows);
// A text of the window as the engine compares it with the game's names.
std::string wideToUtf8(const std::wstring& text);
// The keys of the selected rows.
std::vector<FieldKey> selectedFieldKeys(HWND list, const std::vector<FieldRow>& rows);
// The list's search for a row (type-ahead, LVM_FINDITEMW) on a virtual
// list: the row whose name or number begins with the text; -1 for none.
LRESULT onFieldListFind(const NMLVFINDITEMW& find, const std::vector<FieldRow>& rows);
// `row` alone selected, with the focus mark, and scrolled to.
void selectFieldRow(HWND list, int row);
