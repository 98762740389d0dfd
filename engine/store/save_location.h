#pragma once
// Which file a save's path means, and where that file lives: one rule for
// the open, a save, the backups and a restore.
#include "text/text.h"

// The file the game uses for the save at `path`. An old game under Program
// Files reads and writes its saves through Windows' VirtualStore: its copy
// there is the save, unless the original was written later (a game run as
// administrator writes the original); on equal times the copy, as Windows
// shows it to the game. Without a copy, `path` itself. Nothing is made.
Text fileOfSave(const Text& path);

// Where the file `path` lives, links resolved, so that what is made beside
// it goes beside the file itself; for a file that is not there (a save that
// is gone), its folder's real path and its name. Empty when neither can be
// had, and for a link that leads nowhere.
Text whereFileLives(const Text& path);
