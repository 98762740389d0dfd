#pragma once
// The restore dialog: a save's backups, newest first, the newest that can
// be restored selected; inside the screen's work area. A backup that cannot
// be restored is refused there, and the dialog stays open for another
// choice.
#include <windows.h>

#include <cstddef>
#include <optional>

#include "session/outcome_texts.h"

// The index in `backups.entries` of the backup chosen, one the game can
// load; none when the dialog is cancelled.
std::optional<std::size_t> chooseBackup(HWND owner, const SaveBackups& backups);
