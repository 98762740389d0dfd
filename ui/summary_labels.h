#pragma once
// The open save's summary in a few one-line labels in the free space of the
// window, away from its controls, and the game's warning on two lines:
// plain static texts (readable by screen readers), part of the body for
// dragging. A text too long for its label ends in "…"; a tooltip holds it
// whole.
#include <windows.h>

#include "session/editor_state.h"

// Creates them in `window`, and their tooltips: the tooltips' window.
HWND createSummaryLabels(HWND window);
// Places them (and their tooltips' areas in `tips`) for `dpi` with `font`.
void layoutSummaryLabels(HWND window, HWND tips, int dpi, HFONT font);
// Shows the open save's summary, that it was saved here, and whether the
// game runs (in the beta notice's place, which is hidden meanwhile); empty
// labels when no save is open.
void showSummaryLabels(HWND window, HWND tips, const SaveEditorState& state);
// True for one of them: a press there is a press on the body.
bool isSummaryLabel(HWND control);
// The colours of a static (WM_CTLCOLORSTATIC: its device context, itself):
// the game's warning in red. Null for any other, which keeps the defaults.
HBRUSH summaryLabelBrush(WPARAM dc, LPARAM label);
