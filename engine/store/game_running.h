#pragma once
// Whether the game may overwrite an edit. A game keeps its save in memory
// and writes it whole when the player saves in the game: a save changed
// here while the game runs is lost unless the player first loads it in the
// game. The game is a program in the save's own folder (Game.exe).
#include "text/text.h"

// Whether a program in the folder of the save the player named `namedPath`
// runs now. For a save under Program Files that is the original's folder,
// where the game is, not its VirtualStore copy's.
bool gameRunningFor(const Text& namedPath);
