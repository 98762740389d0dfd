#pragma once
// The window's controls as designed, in client pixels at 96 DPI: what the
// window must show, written down apart from the program's own table.
#include <string_view>

#include "resource.h"

struct DesignedControl {
  int id;
  int left, top, width, height;
  std::u8string_view text;
};

inline constexpr DesignedControl DESIGNED_CONTROLS[] = {
    {IDC_OPEN_BUTTON, 8, 8, 64, 24, u8"打开存档"},
    {IDC_EXIT_BUTTON, 8, 40, 64, 24, u8"退出"},
    {IDC_MONEY_LABEL, 104, 32, 32, 24, u8"魔币"},
    {IDC_MONEY_EDIT, 144, 32, 104, 24, u8""},
    {IDC_BETA_LABEL, 56, 88, 208, 24, u8"此修改器为测试版，有问题请反馈给我"},
    {IDC_SAVE_BUTTON, 224, 128, 64, 24, u8"保存修改"},
    {IDC_MORE_BUTTON, 108, 150, 104, 24, u8"更多修改…"},
    {IDC_CREDIT_LABEL, 16, 152, 80, 24, u8"BY青柚工坊"},
    {IDC_UPDATE_BUTTON, 224, 160, 64, 24, u8"检查更新"},
};
