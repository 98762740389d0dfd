#pragma once
// The actors' fields players edit, one row each: the Game_Actor instance
// variable the model reads, the name the command line takes
// ("actor:1.level"), the window's label and the values a change may set.
// A new field of this kind is one more row.
#include <cstdint>
#include <iterator>
#include <string_view>

// The rows' positions; the code names those it treats apart (a level and
// an experience go together).
enum class ActorStat : std::uint8_t { Level, Exp, Hp, Sp, MaxhpPlus, MaxspPlus, StrPlus, DexPlus, AgiPlus, IntPlus };

struct ActorStatRow {
  ActorStat stat;
  std::string_view ivar;
  std::string_view name;
  std::u8string_view label;  // UTF-8, as the window's rows are
  // A value is refused only where no game could use it. A level's maximum
  // is the actor's final level where the game's data names one.
  std::int64_t min, max;
};

inline constexpr ActorStatRow ACTOR_STAT_TABLE[] = {
    {ActorStat::Level, "@level", "level", u8"等级", 1, 99},
    {ActorStat::Exp, "@exp", "exp", u8"经验", 0, 9999999},  // Game_Actor#exp= holds it there
    {ActorStat::Hp, "@hp", "hp", u8"HP", 0, 999999},
    {ActorStat::Sp, "@sp", "sp", u8"SP", 0, 999999},
    {ActorStat::MaxhpPlus, "@maxhp_plus", "maxhp_plus", u8"最大HP加成", -999999, 999999},
    {ActorStat::MaxspPlus, "@maxsp_plus", "maxsp_plus", u8"最大SP加成", -999999, 999999},
    {ActorStat::StrPlus, "@str_plus", "str_plus", u8"力量加成", -999999, 999999},
    {ActorStat::DexPlus, "@dex_plus", "dex_plus", u8"灵巧加成", -999999, 999999},
    {ActorStat::AgiPlus, "@agi_plus", "agi_plus", u8"速度加成", -999999, 999999},
    {ActorStat::IntPlus, "@int_plus", "int_plus", u8"魔力加成", -999999, 999999},
};
constexpr int ACTOR_STATS = static_cast<int>(std::size(ACTOR_STAT_TABLE));

constexpr const ActorStatRow& statRow(ActorStat stat) { return ACTOR_STAT_TABLE[static_cast<int>(stat)]; }

constexpr bool rowsInOrder() {
  for (int i = 0; i < ACTOR_STATS; ++i) {
    if (static_cast<int>(ACTOR_STAT_TABLE[i].stat) != i) return false;
  }
  return true;
}
static_assert(rowsInOrder(), "each row at its stat's position");
