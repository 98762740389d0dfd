#include "save/change_plan.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "marshal/marshal_integer.h"
#include "text/codec.h"
#include "text/number_text.h"

namespace {

constexpr std::string_view GROUP_NAMES[] = {"gold", "item", "weapon", "armor", "actor", "switch", "variable"};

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
    const bool rightKind = limits.boolean ? c.value.type == ValueType::Boolean : c.value.type == ValueType::Integer;
    if (!rightKind || (!limits.boolean && (c.value.integer < limits.min || c.value.integer > limits.max))) {
      return refuse(PlanRefusal::OutOfRange, key, "数值超出范围");
    }
    const SaveField* field = model.find(key);
    switch (key.group) {
      case FieldGroup::Gold:
        if (field == nullptr) return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
        return replace(*field, c.value);
      case FieldGroup::Actor:
        if (model.actor(key.id) == nullptr || field == nullptr) {
          return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
        }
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
    }
    return refuse(PlanRefusal::UnknownField, key, "存档里没有这一项");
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
    case FieldGroup::Actor: break;
  }
  const ActorStatRow& row = statRow(key.stat);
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
  Planner p{model, game, form, {}, {}, {}, {}, {}};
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
  for (auto& [at, edit] : p.replaced) p.plan.edits.push_back(std::move(edit));
  p.settleGrowth();
  std::stable_sort(p.plan.edits.begin(), p.plan.edits.end(),
                   [](const ByteEdit& a, const ByteEdit& b) { return a.at < b.at; });
  return p.plan;
}

Text fieldName(const FieldKey& key) {
  Text name(GROUP_NAMES[static_cast<int>(key.group)]);
  if (key.group == FieldGroup::Gold) return name;
  name += ":" + intToText(key.id);
  if (key.group == FieldGroup::Actor) name += "." + Text(statRow(key.stat).name);
  return name;
}

std::optional<FieldKey> parseFieldName(const Text& name) {
  if (name == "gold") return FieldKey{};
  const std::size_t colon = name.find(':');
  if (colon == Text::npos) return std::nullopt;
  const std::string_view group(name.data(), colon);
  FieldKey key;
  const auto g = std::find(std::begin(GROUP_NAMES), std::end(GROUP_NAMES), group);
  if (g == std::end(GROUP_NAMES) || g == std::begin(GROUP_NAMES)) return std::nullopt;
  key.group = static_cast<FieldGroup>(g - std::begin(GROUP_NAMES));
  const std::size_t dot = key.group == FieldGroup::Actor ? name.find('.', colon) : Text::npos;
  if (key.group == FieldGroup::Actor && dot == Text::npos) return std::nullopt;
  const Text id = name.substr(colon + 1, dot == Text::npos ? Text::npos : dot - colon - 1);
  // An id as names are written: no leading zero, at most 9 digits.
  const std::optional<std::int64_t> n = id.size() <= 9 && !id.starts_with('0') ? parseWholeNumber(id, {}) : std::nullopt;
  if (!n) return std::nullopt;
  key.id = static_cast<std::int32_t>(*n);
  if (key.group == FieldGroup::Actor) {
    const std::string_view stat(name.data() + dot + 1, name.size() - dot - 1);
    const auto s = std::find_if(std::begin(ACTOR_STAT_TABLE), std::end(ACTOR_STAT_TABLE),
                                [&](const ActorStatRow& row) { return row.name == stat; });
    if (s == std::end(ACTOR_STAT_TABLE)) return std::nullopt;
    key.stat = s->stat;
  }
  if ((key.group == FieldGroup::Switch || key.group == FieldGroup::Variable) && key.id > MAX_SWITCH_ID) return std::nullopt;
  return key;
}
