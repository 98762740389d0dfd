/*
 * Turns a SaveSummary into seven labelled UTF-8 lines, with a dash for each missing field. utf8
 * copies char8_t literals byte for byte so the labels stay UTF-8 whatever the narrow literal
 * encoding is.
 */
#include "save/summary_lines.h"

#include <cstdio>
#include <string_view>

#include "base/clock.h"

namespace {

// The sources' narrow literals are GBK; these lines are UTF-8.
std::string utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

std::string orMissing(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : utf8(u8"—");
}

}  // namespace

// Hours are not wrapped at 24, so 3725 seconds gives "01:02:05" and 360000 seconds gives
// "100:00:00".
std::string playTimeText(std::int64_t seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::vector<std::string> summaryLines(const SaveSummary& s) {
  const std::string missing = utf8(u8"—");
  std::string party = missing;
  if (s.party) {
    // A party that is present but empty prints as an empty string after the label, not as the
    // dash.
    party.clear();
    for (const PartyMember& member : *s.party) {
      // The separator goes only between members, never before the first one.
      if (!party.empty()) party += utf8(u8"、");
      party += member.name.value_or(missing) + " Lv" + orMissing(member.level);
    }
  }
  std::string map = missing;
  // A map name is shown only when a map id is known.
  if (s.mapId) map = std::to_string(*s.mapId) + (s.mapName ? " " + *s.mapName : "");
  return {utf8(u8"魔币：") + orMissing(s.money),
          utf8(u8"游戏时间：") + (s.playTimeSeconds ? playTimeText(*s.playTimeSeconds) : missing),
          utf8(u8"存档次数：") + orMissing(s.saveCount),
          utf8(u8"步数：") + orMissing(s.steps),
          utf8(u8"地图：") + map,
          utf8(u8"队伍：") + party,
          utf8(u8"修改时间：") + (s.modified ? localTimeText(*s.modified) : missing)};
}
