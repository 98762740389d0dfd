#pragma once
// The fields a player edits, as every front end lists them: the save's own,
// and each one the game's data names that the save does not hold yet, by
// the game's names and within the game's limits.
#include <optional>
#include <string>
#include <vector>

#include "change_plan.h"
#include "game_data.h"
#include "save_model.h"
#include "text/text.h"

// The limits the game's data sets: its actors' final levels, the ids of
// its items, weapons and armours.
GameLimits limitsFrom(const GameData& game);

// The game's name of the field (UTF-8): its item's, switch's...; for an
// actor's field the actor's name as the save holds it, else as the game's
// data does. None when neither names it.
std::optional<std::string> nameOfField(const FieldKey& key, const SaveModel& model, const GameData& game);

// The game's names of a group's ids: items, weapons, armours, switches,
// variables; none for the others.
const NamesById* groupNames(const GameData& game, FieldGroup group);

// A field the save does not hold yet: 0, or false for a switch, editable
// where its Hash or Array may grow.
SaveField notHeldField(const FieldKey& key, const FieldHolder& holder);

// Adds to `fields` (the model's own, sorted by key) a field for each id the
// game's data names that the save does not hold yet: 0, or false for a
// switch, editable where its Hash or Array may grow. Sorted by key again.
void addNamedButNotHeld(std::vector<SaveField>& fields, const SaveModel& model, const GameData& game);

// Decimal digits with an optional leading "-", at most 12 of them; none
// when the text is anything else.
std::optional<std::int64_t> parseInteger(const Text& text);
