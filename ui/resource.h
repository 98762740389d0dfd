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
#define IDC_MORE_BUTTON 1009     // 更多修改…: the window of more changes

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
#define IDM_MORE_CHANGES 0x0140  // 更多修改…

// The restore dialog (restore_dialog.cpp).
#define IDD_RESTORE 210
#define IDC_RESTORE_LIST 1301  // the backups, a row each
#define IDC_RESTORE_SAVE 1302  // the save they belong to
#define IDC_RESTORE_HINT 1303  // what a restore does with the save

// The window of more changes (more_window.cpp), in tab order.
#define IDC_MORE_TABS 1401          // 物品, 武器, 防具, 角色, 开关, 变量, 队伍
#define IDC_MORE_FILTER_LABEL 1402  // 筛选：
#define IDC_MORE_FILTER 1403        // by name or number
#define IDC_MORE_HELD_ONLY 1404     // 只显示拥有的
#define IDC_MORE_LIST 1405          // 编号, 名称, 数值
#define IDC_MORE_VALUE_LABEL 1406   // 新的数值：
#define IDC_MORE_VALUE 1407         // the value box
#define IDC_MORE_SET 1408           // 设为
#define IDC_MORE_RANGE 1409         // the values the selected rows take
#define IDC_MORE_STATUS 1410        // why a value is refused, what it does besides
#define IDC_MORE_COUNT 1411         // 已修改 N 项
#define IDC_MORE_SAVE 1412          // 保存修改
#define IDC_MORE_DISCARD 1413       // 放弃修改
#define IDC_MORE_CHANGED_ONLY 1414  // 只显示已修改的, after 只显示拥有的 in tab order
#define IDC_MORE_CHOICE 1415        // what a value is chosen from (equipment), or the actor to join (队伍)
#define IDC_MORE_JOIN 1416          // 加入, on 队伍
#define IDC_MORE_LEAVE 1417         // 移出
#define IDC_MORE_UP 1418            // 上移
#define IDC_MORE_DOWN 1419          // 下移
#define IDM_MORE_REVERT 1421        // 恢复原值, the list's right-click menu

#include "base/version.h"
