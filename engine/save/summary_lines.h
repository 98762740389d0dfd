#pragma once
// A save's summary as lines for people, in UTF-8 (the party's names are
// UTF-8 as the game wrote them): the CLI prints them, the window shows them.
#include <string>
#include <vector>

#include "save/save_summary.h"

// "魔币：300", "游戏时间：01:02:05", "存档次数：7", "步数：4321",
// "地图：3 星之村", "队伍：阿尔西斯 Lv12、巴兹 Lv10", "修改时间：2026-12-13 12:20:00";
// "—" for a missing field.
std::vector<std::string> summaryLines(const SaveSummary& summary);

// Play time as HH:MM:SS (the hours may pass 99).
std::string playTimeText(std::int64_t seconds);
