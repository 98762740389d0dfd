/*
 * False for an empty path; otherwise whether a program runs in the save's folder.
 */
#include "store/game_running.h"

#include "files/save_file.h"

bool gameRunningFor(const Text& namedPath) { return !namedPath.empty() && programRunningIn(folderOf(namedPath)); }
