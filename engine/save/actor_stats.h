#pragma once
// The actors' fields players edit, one row each: the Game_Actor instance
// variable the model reads, the name the command line takes
// ("actor:1.level"), the window's label and the values a change may set.
// A new field of this kind is one more row.
#include <cstdint>
#include <iterator>
#include <string_view>

// The rows' positions; the code names those it treats apart (a level and
// an experience go together; equipment names the game's weapons and
// armours; a name is text; a skill is one per skill id).
enum class ActorStat : std::uint8_t {
  Level, Exp, Hp, Sp, MaxhpPlus, MaxspPlus, StrPlus, DexPlus, AgiPlus, IntPlus,
  Name, WeaponId, Armor1Id, Armor2Id, Armor3Id, Armor4Id, Skill
};

// What a row's value is: an Integer standing alone; an id of the game's
// weapons or armours (0: none); the name's text; a skill learned or not
// (one field per skill, true while @skills holds it).
enum class StatKind : std::uint8_t { Number, Weapon, Armor, Text, Skill };

struct ActorStatRow {
  ActorStat stat;
  std::string_view ivar;
  std::string_view name;
  std::u8string_view label;  // UTF-8, as the window's rows are
  std::string_view words;    // the same as engine text (GBK), for messages
  StatKind kind;
  // A value is refused only where no game could use it. A level's maximum
  // is the actor's final level where the game's data names one.
  std::int64_t min, max;
};

inline constexpr ActorStatRow ACTOR_STAT_TABLE[] = {
    {ActorStat::Level, "@level", "level", u8"等级", "等级", StatKind::Number, 1, 99},
    {ActorStat::Exp, "@exp", "exp", u8"经验", "经验", StatKind::Number, 0, 9999999},  // Game_Actor#exp= holds it there
    {ActorStat::Hp, "@hp", "hp", u8"HP", "HP", StatKind::Number, 0, 999999},
    {ActorStat::Sp, "@sp", "sp", u8"SP", "SP", StatKind::Number, 0, 999999},
    {ActorStat::MaxhpPlus, "@maxhp_plus", "maxhp_plus", u8"最大HP加成", "最大HP加成", StatKind::Number, -999999, 999999},
    {ActorStat::MaxspPlus, "@maxsp_plus", "maxsp_plus", u8"最大SP加成", "最大SP加成", StatKind::Number, -999999, 999999},
    {ActorStat::StrPlus, "@str_plus", "str_plus", u8"力量加成", "力量加成", StatKind::Number, -999999, 999999},
    {ActorStat::DexPlus, "@dex_plus", "dex_plus", u8"灵巧加成", "灵巧加成", StatKind::Number, -999999, 999999},
    {ActorStat::AgiPlus, "@agi_plus", "agi_plus", u8"速度加成", "速度加成", StatKind::Number, -999999, 999999},
    {ActorStat::IntPlus, "@int_plus", "int_plus", u8"魔力加成", "魔力加成", StatKind::Number, -999999, 999999},
    // Characters, not bytes.
    {ActorStat::Name, "@name", "name", u8"名字", "名字", StatKind::Text, 1, 32},
    // 0: nothing worn. Without the game's data any id to 999, where the
    // game's lists end; with it, the ids it holds.
    {ActorStat::WeaponId, "@weapon_id", "weapon_id", u8"武器", "武器", StatKind::Weapon, 0, 999},
    {ActorStat::Armor1Id, "@armor1_id", "armor1_id", u8"盾", "盾", StatKind::Armor, 0, 999},
    {ActorStat::Armor2Id, "@armor2_id", "armor2_id", u8"头部防具", "头部防具", StatKind::Armor, 0, 999},
    {ActorStat::Armor3Id, "@armor3_id", "armor3_id", u8"身体防具", "身体防具", StatKind::Armor, 0, 999},
    {ActorStat::Armor4Id, "@armor4_id", "armor4_id", u8"装饰品", "装饰品", StatKind::Armor, 0, 999},
    // Skill ids: to 9999 where the game's data names them, else to 999.
    {ActorStat::Skill, "@skills", "skill", u8"技能", "技能", StatKind::Skill, 1, 9999},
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

// Every stat but the skills is one field an actor; the skills, last, are
// one field each.
constexpr int SINGLE_STATS = static_cast<int>(ActorStat::Skill);
static_assert(SINGLE_STATS == ACTOR_STATS - 1, "the skills come last");

// The stats that are one field of an Integer each.
constexpr bool numberStat(ActorStat stat) {
  const StatKind kind = statRow(stat).kind;
  return kind == StatKind::Number || kind == StatKind::Weapon || kind == StatKind::Armor;
}

// A skill's id without the game's data, and the field name's "skill:ID".
constexpr std::int32_t ANY_SKILL_ID_MAX = 999;
