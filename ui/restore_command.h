#pragma once
// 从备份还原…: the open save's backups offered, the restore of the one
// chosen, and what the player is told.

void onRestoreChosen();
