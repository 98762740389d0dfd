#pragma once
// One place in a save that players edit: which field it is, the value it
// holds, where its bytes are, and whether it can be changed and why not,
// from one table of reasons.
#include <cstdint>
#include <string>
#include <vector>

#include "save/actor_stats.h"
#include "text/text.h"

// Party: who is in the party, in its order (one field, id 0).
enum class FieldGroup : std::uint8_t { Gold, Item, Weapon, Armor, Actor, Switch, Variable, Party };
constexpr int FIELD_GROUPS = 8;

// Which field: the group, the id within it (0 for the money and the
// party), the actor's stat, and for a skill its id.
struct FieldKey {
  FieldGroup group = FieldGroup::Gold;
  std::int32_t id = 0;
  ActorStat stat = ActorStat::Level;
  std::int32_t skill = 0;
  friend auto operator<=>(const FieldKey&, const FieldKey&) = default;
};

// Text: UTF-8 (an actor's name). List: actor ids (the party).
enum class ValueType : std::uint8_t { Integer, Boolean, Nil, Other, Text, List };
struct FieldValue {
  ValueType type = ValueType::Nil;
  std::int64_t integer = 0;  // Integer
  bool flag = false;         // Boolean
  std::string text = {};     // Text
  std::vector<std::int32_t> list = {};  // List
  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

// Why a field cannot be changed; None: it can.
enum class FieldWhy : std::uint8_t {
  None,
  Bignum,           // past a Fixnum's range
  Link,             // a link to another place of the save
  Wrapped,          // a value with more than itself ('I', 'e', 'C')
  Text,             // a string
  Other,            // neither an integer nor a switch's value
  Id,               // an id no change names (items, weapons, armours, actors)
  SwitchId,         // a switch's or a variable's id no change names
  Two,              // the save holds its data twice
  SameHash,         // its group is another's Hash
  ActorLink,        // an actor in @data that is a link to another
  ExpListLink,      // an @exp_list that is a link to what is not an actor's list
  NoLevel,          // an experience without a level
  NoExp,            // a level without an experience
  ExpFixed,         // a level whose experience cannot be written
  LevelFixed,       // an experience whose level cannot be written
  NoExpList,        // a level or an experience without an @exp_list
  LevelNotInteger,  // an experience whose level is no integer
  LevelOutside,     // an experience whose level lies outside the list
  SharedText,       // a string something later in the save links to
  SkillList,        // @skills that is not a plain Array of Fixnums
  PartyShape,       // a party whose dumps this tool cannot rewrite exactly
};
constexpr int FIELD_WHYS = static_cast<int>(FieldWhy::PartyShape) + 1;

// Why an actor's level or experience cannot be changed, in one line (the
// change plan says them too).
inline const Text WHY_NO_EXP_LIST = "存档里没有这个角色的经验表，不能改等级和经验";
inline const Text WHY_LEVEL_NOT_INTEGER = "等级不是整数，不能由经验算出";
inline const Text WHY_LEVEL_OUTSIDE = "等级不在这个角色的经验表里（游戏改经验时会出错），不能改经验";

// The reason in one line; empty for None.
const Text& whyText(FieldWhy why);

struct SaveField {
  FieldKey key;
  FieldValue value;
  // Only a value Marshal keeps out of its object table (a Fixnum standing
  // alone, true, false, nil) may be changed: anything else would renumber
  // every later link. `why` says why not, in one line.
  bool editable = false;
  Text why;
  std::int64_t at = -1;      // the value's first byte
  std::int64_t extent = 0;   // and how many it takes
};
