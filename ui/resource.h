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

#include "base/version.h"
