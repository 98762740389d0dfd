#pragma once
// The list of the window of more changes: a virtual list (the rows live in
// the window's state, the list asks for each text as it shows it), in
// columns 编号, 名称, 数值; a change not yet saved marked "*" before its
// value, a row that cannot be changed in grey.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "session/field_edits.h"

void addFieldColumns(HWND list);
void fitFieldColumns(HWND list, int dpi);
// The list's requests, answered from `rows`, the rows it shows.
void onFieldListText(NMLVDISPINFOW& info, const std::vector<FieldRow>& rows);
LRESULT onFieldListDraw(NMLVCUSTOMDRAW& draw, const std::vector<FieldRow>& rows);
// The keys of the selected rows.
std::vector<FieldKey> selectedFieldKeys(HWND list, const std::vector<FieldRow>& rows);
