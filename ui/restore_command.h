#pragma once
// 从备份还原…: which save's backups are offered, the restore of the one
// chosen, and what the player is told. Also the way back from a save the
// open refused, when the player asked for it.

// From the menu: the open save's backups; with no save open, those of a
// save chosen in an open dialog (a backup chosen there stands for its save).
void onRestoreChosen();

// After an open: the save whose way back the player asked for (the engine's
// restoreAsked, taken), offered its backups; nothing when none was asked.
void offerAskedRestore();
