#pragma once
// The fields a player edits, as every front end lists them: the save's own,
// and each one the game's data names that the save does not hold yet, by
// the game's names and within the game's limits.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "save/change_plan.h"
#include "game/game_data.h"
#include "save/save_model.h"
#include "text/text.h"

// The limits the game's data sets: its actors' final levels, the ids of
// its items, weapons and armours (every entry it holds, named or not).
GameLimits limitsFrom(const GameData& game);

// The game's name of the field (UTF-8): its item's, switch's...; for an
// actor's field the actor's name as the save holds it, else as the game's
// data does. None when neither names it.
std::optional<std::string> nameOfField(const FieldKey& key, const SaveModel& model, const GameData& game);

// The game's name of what a field's value names: the weapon or armour an
// actor wears, the skill of a skill's field. None for the others.
std::optional<std::string> nameOfValue(const SaveField& field, const GameData& game);
// Both as a listing shows them: "阿尔西斯 · 铜剑".
std::optional<std::string> listedNameOf(const SaveField& field, const SaveModel& model, const GameData& game);

// The skills the game's data names (ids 1 to 9999) that an actor has not
// learned (`learned`), as fields: false, editable where its @skills can
// take them (`skillsWhy` None), else read-only saying why.
void forEachUnlearnedSkill(std::int32_t actor, const std::vector<std::int32_t>& learned, FieldWhy skillsWhy,
                           const GameData& game, const std::function<void(const SaveField&)>& each);

// A field the save does not hold yet: 0, or false for a switch, editable
// where its Hash or Array may grow.
SaveField notHeldField(const FieldKey& key, const FieldHolder& holder);

// The groups whose ids the game's data names: items, weapons, armours,
// switches, variables.
constexpr FieldGroup NAMED_GROUPS[] = {FieldGroup::Item, FieldGroup::Weapon, FieldGroup::Armor, FieldGroup::Switch,
                                       FieldGroup::Variable};

// The ids of a group the game's data names (sorted), and whether the save
// holds each, marked as its fields are met: the others are listed after
// the save's own.
struct NamedIds {
  FieldGroup group = FieldGroup::Item;
  std::vector<std::int32_t> ids;
  std::vector<bool> held;
};
NamedIds namedIdsOf(const GameData& game, FieldGroup group);
void markHeld(NamedIds& named, std::int32_t id);
// Each id not marked held, as a field the save does not hold yet.
void forEachNotHeld(const NamedIds& named, const FieldHolder& holder, const std::function<void(const SaveField&)>& each);

// Adds to `fields` (the model's own, sorted by key) a field for each id the
// game's data names that the save does not hold yet: 0, or false for a
// switch, editable where its Hash or Array may grow; and each skill the
// data names that a kept actor has not learned. Sorted by key again.
void addNamedButNotHeld(std::vector<SaveField>& fields, const SaveModel& model, const GameData& game);
