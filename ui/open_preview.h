#pragma once
// The open dialog's preview: a panel of three lines below the dialog's own
// controls (a hook template) that shows the selected file's summary,
// updated on each change of the selection. The dialog opens over the main
// window, inside the work area of its screen.
#include <windows.h>
#include <commdlg.h>

// Fills in the hook and the template of `ofn`.
void addOpenPreview(OPENFILENAMEW& ofn);
