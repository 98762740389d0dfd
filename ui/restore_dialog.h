#pragma once
// 从备份还原…: the open save's backups in a dialog, the chosen one restored.

void onRestoreChosen();
