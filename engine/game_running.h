#pragma once
// Whether the game may overwrite an edit. A game keeps its save in memory
// and writes it whole when the player saves in the game: a save changed
// here while the game runs is lost unless the player first loads it in the
// game. The game is a program in the save's own folder (Game.exe).
#include "editor_state.h"
#include "text/text.h"

inline const Text MESSAGE_GAME_RUNNING = "游戏正在运行：请在游戏里读取这个存档后再存档，否则游戏会盖掉这次修改。";

// Whether a program in the folder of the save the player named `namedPath`
// runs now. For a save under Program Files that is the original's folder,
// where the game is, not its VirtualStore copy's.
bool gameRunningFor(const Text& namedPath);

// Looks again for the open save, into `state.gameRunning`; false with no
// save open.
void noteGameRunning(SaveEditorState& state);

// What a front end shows about it for the open save: MESSAGE_GAME_RUNNING,
// or empty.
Text gameRunningNotice(const SaveEditorState& state);
