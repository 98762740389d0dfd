#pragma once
// The system's open dialog, with the preview panel below its own controls.
#include <windows.h>

#include <optional>
#include <string>

#include "text/text.h"

// "description|pattern" (more pairs joined by "|") as the dialog takes it:
// "description\0pattern\0...\0\0".
std::wstring dialogFilter(const Text& filter);

// Owned by `owner`, which takes no input while it is open: the full path of
// an existing file, none when cancelled. `initialPath` is offered as the file
// name (the dialog opens its folder); an empty `title` keeps the system's.
std::optional<std::wstring> chooseFileToOpen(HWND owner, const std::wstring& filter, const std::wstring& initialPath,
                                             const Text& title = {});
