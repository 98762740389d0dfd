#pragma once
// What the player is told of each outcome of a command on a save: one
// table of texts, the window's and the command line's. The layers below
// report kinds (WriteResult, RestoreResult, SaveReading); only here do they
// become words.
#include <cstddef>

#include "store/backup_restore.h"
#include "store/save_write.h"
#include "text/text.h"

// Said when the save cannot be had with the access a command needs: at the
// open, at a save, at a restore.
inline const Text MESSAGE_SAVE_NOT_WRITABLE = "无法打开存档（文件只读或正被其他程序使用）！";
inline const Text MESSAGE_WRITE_FAILED = "尝试写入失败，程序退出执行！";
inline const Text MESSAGE_SAVE_CHANGED_OUTSIDE = "存档已被其他程序修改，请重新打开存档！";
// Another run (another window, saveedit-cli) held the save's lock past the
// wait: nothing is known to have changed.
inline const Text MESSAGE_SAVE_BUSY = "存档正被另一个程序（或本工具的另一个窗口）使用，请稍后再试！";
// The line after a failed write's text.
inline const Text MESSAGE_SAVE_UNCHANGED = "\r\n存档未修改。";
// After the refusal, when a backup was made before the write failed: it is
// a copy of the save as it still is.
inline const Text BACKUP_OF_UNCHANGED_BEFORE = "\r\n修改前的存档已备份为\r\n";
inline const Text MESSAGE_SAVE_HARD_LINKED = "存档有多个硬链接，这次修改会改变存档的长度，只能拆开这些链接。\r\n存档未修改！";

inline const Text BACKUP_NOTICE_BEFORE = "存档已自动备份为\r\n";
inline const Text BACKUP_NOTICE_AFTER = "\r\n如果修改后存档无法读取请自行手动还原！";
// The line after the notice: the way back is in the window's menu.
inline const Text BACKUP_NOTICE_HINT = "\r\n（也可以用右键菜单里的“从备份还原…”换回。）";
inline const Text BACKUP_FAILED_BEFORE = "无法创建备份文件\r\n";
inline const Text BACKUP_FAILED_AFTER = "\r\n存档未修改！";

inline const Text MESSAGE_NO_SUCH_BACKUP = "找不到这个备份";
inline const Text MESSAGE_NOT_A_BACKUP = "这不是该存档的备份文件";
inline const Text MESSAGE_BACKUP_UNUSABLE = "这个备份已损坏或不是本游戏的存档，不能用来还原。";
inline const Text MESSAGE_RESTORE_NOT_WRITABLE = "无法写入存档（文件只读或没有权限），存档未修改！";
inline const Text MESSAGE_RESTORE_FAILED = "无法还原备份，存档未修改！";
// Asked after a refused open of a save that has backups.
inline const Text MESSAGE_ASK_RESTORE = "这个存档有备份，要从备份还原吗？";

// After a refused save in a front end that keeps the changes (the window).
inline const Text MESSAGE_CHANGES_KEPT = "\r\n还没有保存的修改都保留着。";
// Asked there when another program wrote the save since it was read.
inline const Text MESSAGE_ASK_READ_AGAIN =
    "存档已被其他程序修改（例如游戏存了档），这次没有写入。\r\n还没有保存的修改都保留着。\r\n\r\n"
    "要重新读取存档，并把这些修改保留在它上面吗？";
// The save read anew, the changes that it no longer takes named after this.
inline const Text MESSAGE_CHANGES_DROPPED = "已重新读取存档。下面的修改对现在的存档不再适用，已放弃：";
// The status line of the window of more changes after its save was
// refused with `count` changes kept.
Text changesKeptStatus(std::size_t count);
// The save could not be read anew: why, then this.
inline const Text MESSAGE_NOT_READ_AGAIN = "\r\n存档没有重新读取，还没有保存的修改都保留着。";

inline const Text MESSAGE_GAME_RUNNING = "游戏正在运行：请在游戏里读取这个存档后再存档，否则游戏会盖掉这次修改。";

// The notice of a backup made: where it is, and the way back (`hint`: by
// default the window's menu).
Text backupNotice(const Text& backupPath, const Text& hint = BACKUP_NOTICE_HINT);
// The line after the notice on the command line: its own restore command,
// with the save as the command named it and the backup by its name.
Text commandLineRestoreHint(const Text& savePath, const Text& backupPath);

// Why a write was not done; `backupPath` names the backup that could not be
// made.
Text writeRefusal(WriteResult result, const Text& backupPath);

// What the player is told of a restore that was not done.
Text restoreRefusal(RestoreResult result);
