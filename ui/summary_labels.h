#pragma once
// The open save's summary in a few short labels in the free space of the
// window, away from its controls: plain static texts (readable by screen
// readers), part of the body for dragging.
#include <windows.h>

#include "save_summary.h"

void createSummaryLabels(HWND window);
// Places them for `dpi` with `font`.
void layoutSummaryLabels(HWND window, int dpi, HFONT font);
// Shows `summary`; empty labels when no save is open (`open` false).
void showSummaryLabels(HWND window, const SaveSummary& summary, bool open);
// True for one of them: a press there is a press on the body.
bool isSummaryLabel(HWND control);
