#pragma once
// The restore dialog's list: a row a backup, with when it was made, what it
// holds (魔币, 游戏时间, 地图, 队伍) and its file. A backup that cannot be
// restored says why in place of what it holds.
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "session/outcome_texts.h"

// Only a backup the game can load is restored.
bool canRestore(const BackupEntry& backup);

// The columns, within the list's width, then a row a backup in their
// order; the first row that can be restored selected.
void fillBackupList(HWND list, const std::vector<BackupEntry>& backups);

// The selected row; -1 when none is.
int selectedRow(HWND list);

// The answer to the list's NM_CUSTOMDRAW: the reason of a row that cannot
// be restored is drawn across the summary's columns, which are too narrow
// for it one by one.
LRESULT drawBackupRow(const NMLVCUSTOMDRAW& draw, const std::vector<BackupEntry>& backups);
