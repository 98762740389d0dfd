#include "save/change_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "marshal/marshal_encoding.h"
#include "marshal/marshal_integer.h"
#include "save/party_plan.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace {

constexpr std::string_view GROUP_NAMES[] = {"gold", "item", "weapon", "armor", "actor", "switch", "variable", "party"};

Bytes encodeValue(const FieldValue& value, MarshalLongForm form = MarshalLongForm::Shortest) {
  if (value.type == ValueType::Boolean) return {static_cast<std::uint8_t>(value.flag ? 'T' : 'F')};
  if (value.type == ValueType::Nil) return {'0'};
  Bytes out{'i'};
  const Bytes n = encodeMarshalLong(value.integer, form);
  out.insert(out.end(), n.begin(), n.end());
  return out;
}

FieldValue integer(std::int64_t n) { return {ValueType::Integer, n, false}; }

const std::vector<std::int32_t>& idsOf(const GameLimits& game, FieldGroup group) {
  return group == FieldGroup::Item ? game.itemIds : group == FieldGroup::Weapon ? game.weaponIds : game.armorIds;
}

// The type a field's value has: a switch's and a skill's true or false, a
// name's text, the party's list of ids; the others Integers.
ValueType typeOf(const FieldKey& key) {
  if (key.group == FieldGroup::Switch) return ValueType::Boolean;
  if (key.group == FieldGroup::Party) return ValueType::List;
  if (key.group != FieldGroup::Actor) return ValueType::Integer;
  switch (statRow(key.stat).kind) {
    case StatKind::Text: return ValueType::Text;
    case StatKind::Skill: return ValueType::Boolean;
    default: return ValueType::Integer;
  }
}

// A weapon or armour an actor may wear: nothing (0), an id of the game's
// data, any id to 999 without it.
bool equipmentAccepted(const ActorStatRow& row, std::int64_t id, const GameLimits& game) {
  if (id == 0) return true;
  const std::vector<std::int32_t>& ids = row.kind == StatKind::Weapon ? game.weaponIds : game.armorIds;
  if (ids.empty()) return id >= 1 && id <= row.max;
  return id <= INT32_MAX && std::binary_search(ids.begin(), ids.end(), static_cast<std::int32_t>(id));
}

// A skill an actor may learn: one the game's data names (to 9999), any to
// 999 without it.
bool skillAccepted(std::int32_t id, const GameLimits& game) {
  if (game.skillIds.empty()) return id >= 1 && id <= ANY_SKILL_ID_MAX;
  return id >= 1 && id <= statRow(ActorStat::Skill).max && std::binary_search(game.skillIds.begin(), game.skillIds.end(), id);
}

Bytes skillsBytes(const std::vector<std::int32_t>& skills) {
  Bytes out = encodeMarshalLong(static_cast<std::int64_t>(skills.size()));
  for (std::int32_t id : skills) {
    const Bytes n = encodeValue(integer(id));
    out.insert(out.end(), n.begin(), n.end());
  }
  return out;
}


// What is added to one Hash or Array: its new children, in order, and how
// many.
struct Growth {
  Bytes bytes;
  std::int64_t added = 0;
  std::map<std::int32_t, FieldValue> byIndex;  // an Array's new elements
};

struct Planner {
  const SaveModel& model;
  const GameLimits& game;
  MarshalLongForm form;  // of the values that replace others
  ChangePlan plan;
  std::map<std::int64_t, ByteEdit> replaced;  // by offset
  std::map<FieldGroup, Growth> grown;
  struct ActorWish {
    std::optional<std::int64_t> level, exp;
  };
  std::map<std::int32_t, ActorWish> actors;
  // Skills to learn (true) or forget, by actor and skill.
  std::map<std::int32_t, std::map<std::int32_t, bool>> skills;
  std::optional<std::vector<std::int32_t>> party;
  bool equipment = false;
  // The first change refused for a field that cannot be changed; the
  // others are still checked, for a usage error among them.
  std::optional<ChangePlan> readOnly;

  bool refuse(PlanRefusal why, const FieldKey& key, const Text& text) {
    plan.refusal = why;
    plan.why = fieldName(key) + "：" + text;
    return false;
  }

  // After a refusal: true when checking may go on (the refusal was of a
  // read-only field, and is kept for the end).
  bool goOn() {
    if (plan.refusal != PlanRefusal::ReadOnly) return false;
    if (!readOnly) readOnly = plan;
    plan.refusal = PlanRefusal::None;
    plan.why.clear();
    return true;
  }

  bool replace(const SaveField& field, const FieldValue& value) {
    if (!field.editable) return refuse(PlanRefusal::ReadOnly, field.key, field.why);
    replaced[field.at] = ByteEdit{field.at, field.extent, encodeValue(value, form)};
    return true;
  }

  // A value changed beside the one asked (an actor's experience for a
  // level, and back): its bytes must be a value alone. What else keeps a
  // field from changing (a link, data held twice, a level past the list
  // for an experience asked) has refused the one asked already.
  bool follow(const SaveField& field, const FieldValue& value) {
    const bool inside = field.at >= 0 && field.at < static_cast<std::int64_t>(model.content.size());
    const char first = inside ? static_cast<char>(model.content[static_cast<std::size_t>(field.at)]) : '\0';
    if (first == '\0' || std::string_view("i0TF").find(first) == std::string_view::npos) {
      return refuse(PlanRefusal::ReadOnly, field.key, field.why);
    }
    replaced[field.at] = ByteEdit{field.at, field.extent, encodeValue(value, form)};
    return true;
  }

  bool change(const FieldChange& c) {
    const FieldKey& key = c.key;
    const FieldLimits limits = limitsOf(key, game);
    const ValueType type = typeOf(key);
    if (c.value.type != type) return refuse(PlanRefusal::OutOfRange, key, "数值超出范围");
    if (type == ValueType::Integer && (c.value.integer < limits.min || c.value.integer > limits.max)) {
      return refuse(PlanRefusal::OutOfRange, key, "数值超出范围");
    }
    if (key.group == FieldGroup::Party) return wishParty(c);
    const SaveField* field = model.find(key);
    switch (key.group) {
      case FieldGroup::Gold:
        if (field == nullptr) return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
        return replace(*field, c.value);
      case FieldGroup::Actor:
        if (model.actor(key.id) == nullptr) return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
        if (key.stat == ActorStat::Skill) return wishSkill(c);
        if (field == nullptr) return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
        if (key.stat == ActorStat::Name) return rename(*field, c.value.text);
        if (statRow(key.stat).kind != StatKind::Number) return equip(*field, c.value.integer);
        if (key.stat == ActorStat::Level) {
          actors[key.id].level = c.value.integer;
          return true;
        }
        if (key.stat == ActorStat::Exp) {
          actors[key.id].exp = c.value.integer;
          return true;
        }
        return replace(*field, c.value);
      case FieldGroup::Item:
      case FieldGroup::Weapon:
      case FieldGroup::Armor: {
        // One the party holds is the game's, named or not.
        if (field != nullptr) return replace(*field, c.value);
        if (!mayAddId(key, game)) return refuse(PlanRefusal::UnknownField, key, "游戏里没有这个编号");
        if (c.value.integer == 0) return true;  // not held, and none to hold: nothing to write
        return grow(key, c.value);
      }
      case FieldGroup::Switch:
      case FieldGroup::Variable:
        if (field != nullptr) return replace(*field, c.value);
        // Index 0 is none, and an id past the game's would grow the Array
        // by as many nils.
        if (key.id < 1 || key.id > MAX_SWITCH_ID) return refuse(PlanRefusal::UnknownField, key, "游戏里没有这个编号");
        return grow(key, c.value);
      case FieldGroup::Party: break;
    }
    return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
  }

  // A name: its string's length and bytes replaced, what wraps it kept.
  bool rename(const SaveField& field, const std::string& name) {
    if (!nameAccepted(name)) return refuse(PlanRefusal::OutOfRange, field.key, "名字要 1～32 个字，不能有控制字符");
    if (!field.editable) return refuse(PlanRefusal::ReadOnly, field.key, field.why);
    const std::int64_t lengthAt = nameLengthAt(model.content, field.at);
    const std::optional<MarshalLong> length = decodeMarshalLong(model.content, lengthAt);
    Bytes bytes = encodeMarshalLong(static_cast<std::int64_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    replaced[lengthAt] = ByteEdit{lengthAt, length->length + length->value, std::move(bytes)};
    return true;
  }

  // A weapon or an armour worn: the inventory stays as it is; a class the
  // game's data does not let wear it is told, and the change made all the
  // same (a game's scripts may allow it).
  bool equip(const SaveField& field, std::int64_t id) {
    const ActorStatRow& row = statRow(field.key.stat);
    if (!equipmentAccepted(row, id, game)) return refuse(PlanRefusal::OutOfRange, field.key, "游戏里没有这个编号");
    if (!replace(field, integer(id))) return false;
    equipment = true;
    const std::optional<std::int64_t> classId = model.actor(field.key.id)->classId;
    const auto sets = classId ? game.classes.find(*classId) : game.classes.end();
    if (id == 0 || sets == game.classes.end()) return true;
    const std::vector<std::int32_t>& may = row.kind == StatKind::Weapon ? sets->second.weapons : sets->second.armors;
    if (!std::binary_search(may.begin(), may.end(), static_cast<std::int32_t>(id))) {
      note(fieldName(field.key) + "：按游戏的数据，这个角色的职业不能装备编号 " + intToText(id) +
           "（仍然改了：游戏的脚本可能允许）");
    }
    return true;
  }

  void note(const Text& text) {
    if (std::find(plan.notes.begin(), plan.notes.end(), text) == plan.notes.end()) plan.notes.push_back(text);
  }

  bool wishSkill(const FieldChange& c) {
    const ActorRecord& actor = *model.actor(c.key.id);
    const bool learned = std::find(actor.skills.begin(), actor.skills.end(), c.key.skill) != actor.skills.end();
    if (c.key.skill < 1 || (!learned && !skillAccepted(c.key.skill, game))) {
      return refuse(PlanRefusal::OutOfRange, c.key, "游戏里没有这个技能");
    }
    if (actor.skillsCountAt < 0) return refuse(PlanRefusal::ReadOnly, c.key, whyText(actor.skillsWhy));
    skills[c.key.id][c.key.skill] = c.value.flag;
    return true;
  }

  bool wishParty(const FieldChange& c) {
    const std::vector<std::int32_t>& ids = c.value.list;
    if (ids.empty() || static_cast<std::int64_t>(ids.size()) > MAX_PARTY) {
      return refuse(PlanRefusal::OutOfRange, c.key, "队伍要有 1～99 人");
    }
    std::set<std::int32_t> seen;
    std::optional<std::int32_t> joinLink;
    for (std::int32_t id : ids) {
      if (!seen.insert(id).second) return refuse(PlanRefusal::OutOfRange, c.key, "角色 " + intToText(id) + " 写了两次");
      // A member who stays keeps the party's own copy; one who joins is
      // made from the Game_Actors dump's actor.
      const bool joins = std::find(model.party.begin(), model.party.end(), id) == model.party.end();
      const ActorRecord* actor = model.actor(id);
      if (actor == nullptr && joins) return refuse(PlanRefusal::OutOfRange, c.key, "存档里没有角色 " + intToText(id));
      // One held as a link to another actor's object: that one's, and
      // read-only as its fields are.
      if (joins && !actor->object.found() && !joinLink) joinLink = id;
    }
    if (model.partyLayout.why != FieldWhy::None) return refuse(PlanRefusal::ReadOnly, c.key, whyText(model.partyLayout.why));
    if (joinLink) return refuse(PlanRefusal::ReadOnly, c.key, "角色 " + intToText(*joinLink) + "：" + whyText(FieldWhy::ActorLink));
    party = ids;
    return true;
  }

  // Game_Actor#learn_skill pushes a skill not held and sorts the whole
  // list; #forget_skill removes every entry of one.
  void settleSkills() {
    for (const auto& [id, wishes] : skills) {
      const ActorRecord& actor = *model.actor(id);
      std::vector<std::int32_t> list = actor.skills;
      bool pushed = false;
      for (const auto& [skill, learn] : wishes) {
        const bool held = std::find(list.begin(), list.end(), skill) != list.end();
        if (learn && !held) {
          list.push_back(skill);
          pushed = true;
        }
        if (!learn) list.erase(std::remove(list.begin(), list.end(), skill), list.end());
      }
      if (pushed) std::sort(list.begin(), list.end());
      if (list == actor.skills) continue;
      replaced[actor.skillsCountAt] = ByteEdit{actor.skillsCountAt, actor.skillsEnd - actor.skillsCountAt, skillsBytes(list)};
    }
  }

  bool grow(const FieldKey& key, const FieldValue& value) {
    const FieldHolder& holder = model.holder(key.group);
    if (!holder.found) return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
    if (!holder.growable) return refuse(PlanRefusal::ReadOnly, key, holder.why);
    Growth& growth = grown[key.group];
    if (key.group == FieldGroup::Switch || key.group == FieldGroup::Variable) {
      growth.byIndex[key.id] = value;
      return true;
    }
    const Bytes id = encodeValue(integer(key.id));
    const Bytes count = encodeValue(value);
    growth.bytes.insert(growth.bytes.end(), id.begin(), id.end());
    growth.bytes.insert(growth.bytes.end(), count.begin(), count.end());
    ++growth.added;
    return true;
  }

  // Level and experience go together through @exp_list, as
  // Game_Actor#level= and #exp= make them.
  bool settleActors() {
    for (const auto& [id, wish] : actors) {
      if (!settleActor(id, wish) && !goOn()) return false;
    }
    return true;
  }

  bool settleActor(std::int32_t id, const ActorWish& wish) {
    const FieldKey levelKey{FieldGroup::Actor, id, ActorStat::Level};
    const FieldKey expKey{FieldGroup::Actor, id, ActorStat::Exp};
    const SaveField* level = model.find(levelKey);
    const SaveField* exp = model.find(expKey);
    if (level == nullptr || exp == nullptr) return refuse(PlanRefusal::UnknownField, levelKey, "存档里没有这一项");
    if (wish.level && !level->editable) return refuse(PlanRefusal::ReadOnly, levelKey, level->why);
    if (wish.exp && !exp->editable) return refuse(PlanRefusal::ReadOnly, expKey, exp->why);
    const ExpList list = expListOf(model, *model.actor(id));
    if (list.size() < 2) return refuse(PlanRefusal::ReadOnly, levelKey, WHY_NO_EXP_LIST);
    std::int64_t newLevel = 0, newExp = 0;
    if (wish.level) {
      const auto at = static_cast<std::size_t>(*wish.level);
      if (at >= list.size() || !list[at]) return refuse(PlanRefusal::OutOfRange, levelKey, "经验表里没有这个等级");
      newLevel = *wish.level;
      newExp = *list[at];
      if (wish.exp) {
        // Ruby's exp= after level=: any experience of the level keeps it.
        const std::optional<std::int64_t> kept = levelAfterExp(list, newLevel, *wish.exp);
        if (!kept) return refuse(PlanRefusal::OutOfRange, expKey, "经验表里没有下一个等级（游戏改经验时会出错）");
        if (*kept != newLevel) return refuse(PlanRefusal::Disagree, levelKey, "等级和经验对不上（" + levelRange(list, at) + "）");
        newExp = *wish.exp;
      }
    } else {
      newExp = std::clamp<std::int64_t>(*wish.exp, 0, statRow(ActorStat::Exp).max);
      if (level->value.type != ValueType::Integer) {
        return refuse(PlanRefusal::ReadOnly, levelKey, level->editable ? WHY_LEVEL_NOT_INTEGER : level->why);
      }
      const std::int64_t now = level->value.integer;
      const std::optional<std::int64_t> moved = levelAfterExp(list, now, newExp);
      if (!moved) {
        // The level and the one after it outside the list: any experience
        // fails. Else only this one runs off the list's end.
        const bool outside = now < 1 || now + 1 >= static_cast<std::int64_t>(list.size());
        return outside ? refuse(PlanRefusal::ReadOnly, expKey, WHY_LEVEL_OUTSIDE)
                       : refuse(PlanRefusal::OutOfRange, expKey, "经验表里没有这个经验到达的等级（游戏改经验时会出错）");
      }
      // Ruby would go on below level 1 where a list counts from its end;
      // no game takes such a level.
      if (*moved < 1) return refuse(PlanRefusal::OutOfRange, expKey, "这个经验会让等级低于 1");
      newLevel = *moved;
    }
    const bool levelSet = wish.level ? replace(*level, integer(newLevel)) : follow(*level, integer(newLevel));
    if (!levelSet || !(wish.exp ? replace(*exp, integer(newExp)) : follow(*exp, integer(newExp)))) return false;
    if (!wish.level) plan.follows.push_back({levelKey, integer(newLevel)});
    if (!wish.exp) plan.follows.push_back({expKey, integer(newExp)});
    return true;
  }

  // The experience a level takes, for people: "这个等级的经验是 X～Y".
  static Text levelRange(const ExpList& list, std::size_t level) {
    const std::int64_t from = *list[level];
    Text text = "这个等级的经验是 " + std::to_string(from);
    if (level + 1 < list.size() && list[level + 1] && *list[level + 1] > from) {
      return text + "～" + std::to_string(*list[level + 1] - 1);
    }
    return text + " 以上";
  }

  // Game_Actor#exp= as Ruby runs it: up while the next level's experience
  // is reached (and above 0), down while this level's is not. Ruby's
  // Array#[] counts a negative index from the end and gives nil past
  // either end, and a comparison with nil raises: then none.
  static std::optional<std::int64_t> levelAfterExp(const ExpList& list, std::int64_t level, std::int64_t exp) {
    const auto size = static_cast<std::int64_t>(list.size());
    auto at = [&](std::int64_t i) -> std::optional<std::int64_t> {
      if (i < 0) i += size;
      return i >= 0 && i < size ? list[static_cast<std::size_t>(i)] : std::nullopt;
    };
    if (level > size || level < -2 * size) return std::nullopt;  // no element near: the first look fails
    for (;;) {
      const std::optional<std::int64_t> next = at(level + 1);
      if (!next) return std::nullopt;
      if (exp < *next || *next <= 0) break;
      ++level;
    }
    for (;;) {
      const std::optional<std::int64_t> here = at(level);
      if (!here) return std::nullopt;
      if (exp >= *here) break;
      --level;
    }
    return level;
  }

  // Each Hash or Array that grows: its new count, and its new children at
  // its end.
  void settleGrowth() {
    for (auto& [group, growth] : grown) {
      const FieldHolder& holder = model.holder(group);
      if (!growth.byIndex.empty()) {
        // An Array's elements up to the highest index set: nil where none is.
        const std::int32_t last = growth.byIndex.rbegin()->first;
        for (std::int64_t i = holder.count; i <= last; ++i) {
          const auto set = growth.byIndex.find(static_cast<std::int32_t>(i));
          const Bytes element = encodeValue(set != growth.byIndex.end() ? set->second : FieldValue{});
          growth.bytes.insert(growth.bytes.end(), element.begin(), element.end());
          ++growth.added;
        }
      }
      plan.edits.push_back({holder.countAt, holder.countExtent, encodeMarshalLong(holder.count + growth.added)});
      plan.edits.push_back({holder.insertAt, 0, std::move(growth.bytes)});
    }
  }
};

}  // namespace

FieldLimits limitsOf(const FieldKey& key, const GameLimits& game) {
  switch (key.group) {
    case FieldGroup::Gold: return {false, 0, MAX_GOLD, 9999999};
    case FieldGroup::Item:
    case FieldGroup::Weapon:
    case FieldGroup::Armor: return {false, 0, 9999, 99};
    case FieldGroup::Switch: return {true, 0, 1, std::nullopt};
    case FieldGroup::Variable: return {false, -99999999, 99999999, std::nullopt};
    case FieldGroup::Party: return {false, 1, MAX_PARTY, std::nullopt};  // members; past 4 is told apart
    case FieldGroup::Actor: break;
  }
  const ActorStatRow& row = statRow(key.stat);
  if (row.kind == StatKind::Skill) return {true, 0, 1, std::nullopt};
  if (row.kind == StatKind::Weapon || row.kind == StatKind::Armor) {
    const std::vector<std::int32_t>& ids = row.kind == StatKind::Weapon ? game.weaponIds : game.armorIds;
    return {false, 0, ids.empty() ? row.max : std::max<std::int64_t>(row.max, ids.back()), std::nullopt};
  }
  const auto id = static_cast<std::size_t>(key.id);
  if (key.stat == ActorStat::Level && id < game.finalLevels.size() && game.finalLevels[id] > 0) {
    return {false, row.min, game.finalLevels[id], std::nullopt};
  }
  return {false, row.min, row.max, std::nullopt};
}

bool mayAddId(const FieldKey& key, const GameLimits& game) {
  if (key.group != FieldGroup::Item && key.group != FieldGroup::Weapon && key.group != FieldGroup::Armor) return false;
  const std::vector<std::int32_t>& ids = idsOf(game, key.group);
  return ids.empty() ? key.id >= 1 && key.id <= ANY_ITEM_ID_MAX : std::binary_search(ids.begin(), ids.end(), key.id);
}

ChangePlan planChanges(const SaveModel& model, const std::vector<FieldChange>& changes, const GameLimits& game,
                       MarshalLongForm form) {
  Planner p{model, game, form, {}, {}, {}, {}, {}, {}, false, {}};
  std::set<FieldKey> named;
  for (const FieldChange& c : changes) {
    if (!named.insert(c.key).second) {
      p.refuse(PlanRefusal::Twice, c.key, "这一项写了两次");
      return p.plan;
    }
  }
  for (const FieldChange& c : changes) {
    // An item set to 0 and given twice differently is caught above; here
    // every change is checked before any is planned whole. A usage error
    // refuses the set as one, whichever change comes first.
    if (!p.change(c) && !p.goOn()) return p.plan;
  }
  if (!p.settleActors()) return p.plan;
  if (p.readOnly) return *p.readOnly;
  p.settleSkills();
  for (auto& [at, edit] : p.replaced) p.plan.edits.push_back(std::move(edit));
  p.settleGrowth();
  std::stable_sort(p.plan.edits.begin(), p.plan.edits.end(),
                   [](const ByteEdit& a, const ByteEdit& b) { return a.at < b.at; });
  // First: a window's status line cut at its end keeps it.
  if (p.equipment) p.plan.notes.insert(p.plan.notes.begin(), NOTE_EQUIPMENT);
  if (p.party) {
    const PartyPlan party = planParty(model, *p.party, std::move(p.plan.edits));
    if (party.refused) {
      p.refuse(PlanRefusal::Unwritable, FieldKey{FieldGroup::Party, 0}, party.why);
      p.plan.edits.clear();
      return p.plan;
    }
    p.plan.edits = std::move(party.edits);
    const auto size = static_cast<std::int64_t>(p.party->size());
    if (size > DEFAULT_PARTY && size > static_cast<std::int64_t>(model.party.size())) p.note(NOTE_PARTY_LIMIT);
  }
  return p.plan;
}

bool nameAccepted(const std::string& utf8) {
  const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
  if (!validUtf8(bytes)) return false;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if ((b & 0xC0) != 0x80) ++characters;
    if (b < 0x20 || b == 0x7F) return false;
    // U+0080 to U+009F: C2 80 to C2 9F.
    if (b == 0xC2 && i + 1 < bytes.size() && bytes[i + 1] < 0xA0) return false;
  }
  return characters >= 1 && characters <= static_cast<std::size_t>(statRow(ActorStat::Name).max);
}

Text fieldName(const FieldKey& key) {
  Text name(GROUP_NAMES[static_cast<int>(key.group)]);
  if (key.group == FieldGroup::Gold || key.group == FieldGroup::Party) return name;
  name += ":" + intToText(key.id);
  if (key.group == FieldGroup::Actor) name += "." + Text(statRow(key.stat).name);
  if (key.group == FieldGroup::Actor && key.stat == ActorStat::Skill) name += ":" + intToText(key.skill);
  return name;
}

// An id as names are written: no leading zero, at most 9 digits.
std::optional<std::int32_t> idInName(const Text& id) {
  const std::optional<std::int64_t> n = id.size() <= 9 && !id.starts_with('0') ? parseWholeNumber(id, {}) : std::nullopt;
  return n ? std::optional<std::int32_t>(static_cast<std::int32_t>(*n)) : std::nullopt;
}

std::optional<FieldKey> parseFieldName(const Text& name) {
  if (name == "gold") return FieldKey{};
  if (name == "party") return FieldKey{FieldGroup::Party, 0};
  const std::size_t colon = name.find(':');
  if (colon == Text::npos) return std::nullopt;
  const std::string_view group(name.data(), colon);
  FieldKey key;
  const auto g = std::find(std::begin(GROUP_NAMES), std::end(GROUP_NAMES), group);
  if (g == std::end(GROUP_NAMES) || g == std::begin(GROUP_NAMES)) return std::nullopt;
  key.group = static_cast<FieldGroup>(g - std::begin(GROUP_NAMES));
  const std::size_t dot = key.group == FieldGroup::Actor ? name.find('.', colon) : Text::npos;
  if (key.group == FieldGroup::Actor && dot == Text::npos) return std::nullopt;
  const std::optional<std::int32_t> id = idInName(name.substr(colon + 1, dot == Text::npos ? Text::npos : dot - colon - 1));
  if (!id) return std::nullopt;
  key.id = *id;
  if (key.group == FieldGroup::Actor) {
    std::string_view stat(name.data() + dot + 1, name.size() - dot - 1);
    // "skill:7": the skill's id after the stat ("skill:0" is named, and
    // refused as no skill).
    const std::size_t skillColon = stat.find(':');
    if (skillColon != std::string_view::npos) {
      const Text skill(stat.substr(skillColon + 1));
      const std::optional<std::int32_t> skillId = skill == "0" ? std::optional<std::int32_t>(0) : idInName(skill);
      if (!skillId || stat.substr(0, skillColon) != statRow(ActorStat::Skill).name) return std::nullopt;
      key.stat = ActorStat::Skill;
      key.skill = *skillId;
      return key;
    }
    const auto s = std::find_if(std::begin(ACTOR_STAT_TABLE), std::end(ACTOR_STAT_TABLE),
                                [&](const ActorStatRow& row) { return row.name == stat; });
    if (s == std::end(ACTOR_STAT_TABLE) || s->stat == ActorStat::Skill) return std::nullopt;
    key.stat = s->stat;
  }
  if ((key.group == FieldGroup::Switch || key.group == FieldGroup::Variable) && key.id > MAX_SWITCH_ID) return std::nullopt;
  return key;
}
