#pragma once
// The summary of a save file on disk, read without opening it for writing:
// for a preview of the file chosen, and for lists of many saves.
#include "game/game_data.h"
#include "save/save_summary.h"
#include "text/text.h"

// The summary of the save at `path` as the game sees it (its VirtualStore
// copy when there is one), read without opening it for writing: with the
// file's last-write time and the map's name. NotSave also for a file that
// cannot be read or lacks the game's signature.
SaveSummaryResult summariseSaveAt(const Text& path);
// The same with the map's name from `game`, the names of the save's folder
// read before: for many saves of one folder.
SaveSummaryResult summariseSaveAt(const Text& path, const GameData& game);
