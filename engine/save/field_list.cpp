/*
 * Lists the fields a player can edit beyond those the save already holds, and derives the game's
 * limits and display names from its data. For each named group, `addNamedButNotHeld` first takes
 * the ids the data names (`namedIdsOf`), then marks each one a save field already has
 * (`markHeld`), then appends the rest as zero or false fields (`forEachNotHeld`). It then appends
 * every unlearned skill of each kept actor, and sorts the whole list once at the end.
 */
#include "save/field_list.h"

#include <algorithm>

namespace {

// Only the five named groups have a name table. Any other group gets null, which callers read as
// having no names.
const NamesById* groupNames(const GameData& game, FieldGroup group) {
  switch (group) {
    case FieldGroup::Item: return &game.items;
    case FieldGroup::Weapon: return &game.weapons;
    case FieldGroup::Armor: return &game.armors;
    case FieldGroup::Switch: return &game.switches;
    case FieldGroup::Variable: return &game.variables;
    default: return nullptr;
  }
}

}  // namespace

// The field is editable only when the save has the group and its holder may grow. A missing group
// gives a fixed reason instead of the holder's own.
SaveField notHeldField(const FieldKey& key, const FieldHolder& holder) {
  SaveField field;
  field.key = key;
  field.value = key.group == FieldGroup::Switch ? FieldValue{ValueType::Boolean, 0, false} : FieldValue{ValueType::Integer, 0, false};
  field.editable = holder.found && holder.growable;
  field.why = holder.found ? holder.why : Text("存档里没有这组数据");
  return field;
}

// `finalLevels` grows to the largest actor id seen. For actors 1 and 3 its size is 4, and indexes
// 0 and 2 stay 0 (not known). Ids outside 0 to 9999 are skipped, so one bad id cannot make the
// vector huge.
GameLimits limitsFrom(const GameData& game) {
  GameLimits limits;
  for (const auto& [id, actor] : game.actors) {
    if (id < 0 || id > 9999) continue;
    if (limits.finalLevels.size() <= static_cast<std::size_t>(id)) limits.finalLevels.resize(static_cast<std::size_t>(id) + 1);
    limits.finalLevels[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(actor.finalLevel.value_or(0));
  }
  // Keeps ids 1 to 999 in the order the data gives them and drops the rest.
  auto ids = [](const std::vector<std::int64_t>& held, std::vector<std::int32_t>& out) {
    for (const std::int64_t id : held) {
      if (id >= 1 && id <= 999) out.push_back(static_cast<std::int32_t>(id));
    }
  };
  // Every entry the data holds, named or not: the game reads any of them.
  ids(game.itemIds, limits.itemIds);
  ids(game.weaponIds, limits.weaponIds);
  ids(game.armorIds, limits.armorIds);
  // Skills are bounded by the skill stat's own maximum rather than 999.
  for (const std::int64_t id : game.skillIds) {
    if (id >= 1 && id <= statRow(ActorStat::Skill).max) limits.skillIds.push_back(static_cast<std::int32_t>(id));
  }
  for (const auto& [id, sets] : game.classes) limits.classes[id] = {sets.weaponSet, sets.armorSet};
  return limits;
}

// For an actor, the name the save holds wins over the data's name. An empty data name counts as
// none.
std::optional<std::string> nameOfField(const FieldKey& key, const SaveModel& model, const GameData& game) {
  if (key.group == FieldGroup::Actor) {
    const ActorRecord* actor = model.actor(key.id);
    if (actor != nullptr && actor->name) return *actor->name;
    const auto data = game.actors.find(key.id);
    if (data != game.actors.end() && !data->second.name.empty()) return data->second.name;
    return std::nullopt;
  }
  const NamesById* names = groupNames(game, key.group);
  return names != nullptr ? nameOf(*names, key.id) : std::nullopt;
}

// A skill field is named by its key's skill id whatever its value. A weapon or armour field is
// named by its value, where 0 means nothing worn and gives no name.
std::optional<std::string> nameOfValue(const SaveField& field, const GameData& game) {
  if (field.key.group != FieldGroup::Actor) return std::nullopt;
  const StatKind kind = statRow(field.key.stat).kind;
  if (kind == StatKind::Skill) return nameOf(game.skills, field.key.skill);
  if (field.value.type != ValueType::Integer || field.value.integer == 0) return std::nullopt;
  if (kind == StatKind::Weapon) return nameOf(game.weapons, field.value.integer);
  if (kind == StatKind::Armor) return nameOf(game.armors, field.value.integer);
  return std::nullopt;
}

// With no field name, only the worn or skill name is shown, with no separator.
std::optional<std::string> listedNameOf(const SaveField& field, const SaveModel& model, const GameData& game) {
  std::optional<std::string> name = nameOfField(field.key, model, game);
  const std::optional<std::string> worn = nameOfValue(field, game);
  if (!worn) return name;
  return (name ? *name + reinterpret_cast<const char*>(u8" · ") : std::string()) + *worn;
}

// Skills outside 1 to the skill maximum are skipped. `learned` is searched linearly once per
// skill.
void forEachUnlearnedSkill(std::int32_t actor, const std::vector<std::int32_t>& learned, FieldWhy skillsWhy,
                           const GameData& game, const std::function<void(const SaveField&)>& each) {
  for (const auto& [id, name] : game.skills) {
    if (id < 1 || id > statRow(ActorStat::Skill).max) continue;
    const auto skill = static_cast<std::int32_t>(id);
    if (std::find(learned.begin(), learned.end(), skill) != learned.end()) continue;
    SaveField field;
    field.key = {FieldGroup::Actor, actor, ActorStat::Skill, skill};
    field.value = {ValueType::Boolean, 0, false, {}, {}};
    field.editable = skillsWhy == FieldWhy::None;
    field.why = whyText(skillsWhy);
    each(field);
  }
}


// Ids below 1 or past the Int32 range are dropped, and every id starts not held.
NamedIds namedIdsOf(const GameData& game, FieldGroup group) {
  NamedIds named;
  named.group = group;
  if (const NamesById* names = groupNames(game, group)) {
    for (const auto& [id, name] : *names) {
      if (id >= 1 && id <= 0x7FFFFFFF) named.ids.push_back(static_cast<std::int32_t>(id));
    }
  }
  named.held.assign(named.ids.size(), false);
  return named;
}

// The binary search relies on `ids` being ascending. An id the data does not name is ignored.
void markHeld(NamedIds& named, std::int32_t id) {
  const auto it = std::lower_bound(named.ids.begin(), named.ids.end(), id);
  if (it != named.ids.end() && *it == id) named.held[static_cast<std::size_t>(it - named.ids.begin())] = true;
}

void forEachNotHeld(const NamedIds& named, const FieldHolder& holder, const std::function<void(const SaveField&)>& each) {
  for (std::size_t i = 0; i < named.ids.size(); ++i) {
    if (!named.held[i]) each(notHeldField({named.group, named.ids[i]}, holder));
  }
}

void addNamedButNotHeld(std::vector<SaveField>& fields, const SaveModel& model, const GameData& game) {
  for (FieldGroup group : NAMED_GROUPS) {
    NamedIds named = namedIdsOf(game, group);
    for (const SaveField& f : fields) {
      if (f.key.group == group) markHeld(named, f.key.id);
    }
    forEachNotHeld(named, model.holder(group), [&](const SaveField& f) { fields.push_back(f); });
  }
  // Only actors with a kept level or name field get skill fields.
  for (const ActorRecord& actor : model.actors) {
    if (model.find({FieldGroup::Actor, actor.id, ActorStat::Level}) == nullptr &&
        model.find({FieldGroup::Actor, actor.id, ActorStat::Name}) == nullptr) {
      continue;  // an actor whose fields are not kept
    }
    forEachUnlearnedSkill(actor.id, actor.skills, actor.skillsWhy, game, [&](const SaveField& f) { fields.push_back(f); });
  }
  // The appended fields sit after the save's own, so this sort restores key order.
  std::sort(fields.begin(), fields.end(), [](const SaveField& a, const SaveField& b) { return a.key < b.key; });
}
