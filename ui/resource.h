#pragma once
// Resource and control ids of the main window.

#define IDI_APP_ICON 101

#define IDC_OPEN_BUTTON 1001     // 读入文本按钮
#define IDC_EXIT_BUTTON 1002     // 退出
#define IDC_MONEY_LABEL 1003     // 标签1
#define IDC_MONEY_EDIT 1004      // 金钱编辑框
#define IDC_BETA_LABEL 1005      // 测试版
#define IDC_SAVE_BUTTON 1006     // 写出文本按钮
#define IDC_CREDIT_LABEL 1007    // BY青柚工坊
#define IDC_UPDATE_BUTTON 1008   // 检查更新

// The open save's summary, in the window's free space (summary_labels.cpp).
#define IDC_SUMMARY_FILE 1101    // the file's name, play time and map
#define IDC_SUMMARY_COUNTS 1102  // save count and steps
#define IDC_SUMMARY_PARTY 1103   // the party
#define IDC_SUMMARY_CHANGED 1104 // the file's last change, and 已保存 once saved here
#define IDC_SUMMARY_GAME 1105    // the game runs and may write over the change

// The open dialog's preview panel (open_preview.cpp): one line a control.
#define IDD_OPEN_PREVIEW 200
#define IDC_PREVIEW_FIRST_LINE 1201  // 1201 to 1203: the numbers, the map and the time, the party

// The window's menu (its system menu and a right-click): ids that keep the
// system menu's low four bits clear.
#define IDM_RESTORE 0x0110       // 从备份还原…
#define IDM_OPEN_FOLDER 0x0120   // 打开存档所在文件夹
#define IDM_ABOUT 0x0130         // 关于

// The restore dialog (restore_dialog.cpp).
#define IDD_RESTORE 210
#define IDC_RESTORE_LIST 1301  // the backups, a row each
#define IDC_RESTORE_SAVE 1302  // the save they belong to
#define IDC_RESTORE_HINT 1303  // what a restore does with the save

#include "base/version.h"
