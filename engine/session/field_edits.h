#pragma once
// The open save's one model, which both windows use, and the fields of it
// as the window of more changes edits them, without the window: their rows
// by tab, filtered, with the changes the player has asked for and not yet
// saved shown on them; a value set on several fields at once, checked whole
// against the save. Row texts are UTF-8, as the game's names are; messages
// are engine texts. The session's commands on it (its full read, its
// write) are in all_fields.h.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "save/change_plan.h"
#include "game/game_data.h"
#include "save/save_model.h"
#include "text/text.h"

enum class FieldTab : std::uint8_t { Items, Weapons, Armors, Actors, Switches, Variables };
constexpr int FIELD_TAB_COUNT = 6;

// The fields the model keeps while the money box alone uses it: a save of
// millions of fields costs the main window no more than its money.
inline const std::vector<FieldKey> MONEY_FIELDS{FieldKey{FieldGroup::Gold, 0}};

struct FieldEdits {
  // The save as last read or written, with its summary from the same walk:
  // the money's field alone (MONEY_FIELDS), or every field (`allFields`).
  SaveModel model;
  bool allFields = false;
  // With every field: the model's and those the game names that it lacks,
  // by key; else none.
  std::vector<SaveField> fields;
  GameData game;                   // the names, from the game's folder
  GameLimits limits;
  std::map<FieldKey, FieldValue> asked;    // the player's changes, not yet saved
  std::map<FieldKey, FieldValue> follows;  // what they change besides: an actor's experience for a level, and back
};

// Every field of the save `content` with the names in `game`, in one walk;
// no changes.
void loadFieldEdits(FieldEdits& edits, ByteSpan content, GameData game);
// The same save read again after a write (by either window), or the file
// read anew after another program wrote it, in one walk at the scope the
// model has, checked as a save (checkSaveModel): the changes asked are kept
// where they still change a field that can take them. False, with nothing
// changed, when the bytes do not read as a save.
bool readFieldEdits(FieldEdits& edits, ByteSpan content);
// Back to the money's field alone, without a walk: the names and the
// changes asked dropped, and the memory of the other fields given back.
void keepMoneyOnly(FieldEdits& edits);

struct FieldRow {
  FieldKey key;
  std::string number;  // the id
  // The game's name, "（未命名）" where it names none; for an actor's field
  // the actor's and the field's, "阿尔西斯 · 等级".
  std::string name;
  std::string value;   // the count, level..., "开" or "关"; "—" for a value that is no number
  bool changed = false;  // `value` is a change not yet saved
  // Changed only with another field: "随等级改变" for an experience that
  // follows its level (UTF-8); empty for a change asked.
  std::string follows;
  bool editable = false;
  Text why;              // why not editable
};

// The rows of `tab` in the order of their ids: those whose name or number
// holds `filter` (UTF-8, ASCII letters in either case; empty: all), and
// with `heldOnly` only what the party has (a count above 0, a member of the
// party, a switch on, a variable not 0) or what has a change; with
// `changedOnly` only what has a change. A filter that is the id of an item,
// weapon or armour no row has gives a row for that id ("（添加这个编号）"),
// which takes a value as any other where the game may have it (mayAddId).
std::vector<FieldRow> fieldRows(const FieldEdits& edits, FieldTab tab, const std::string& filter, bool heldOnly,
                                bool changedOnly = false);

// The next row, from `start` on and round to the top, whose name or number
// begins with `typed` (UTF-8, ASCII letters in either case): the list's
// type-ahead. None when no row does.
std::optional<std::size_t> findRowStartingWith(const std::vector<FieldRow>& rows, const std::string& typed,
                                               std::size_t start);

// How many changes the player has asked and not yet saved: a level and
// the experience that follows it are one.
std::size_t changeCount(const FieldEdits& edits);

// The values the fields all take, for people: "0～9999（默认上限 99）",
// "开/关、1/0 或 on/off"; empty for no fields.
Text rangeText(const FieldEdits& edits, const std::vector<FieldKey>& keys);

struct SetOutcome {
  bool done = false;
  Text message;  // the refusal; or what the change does besides, or advice; may be empty
};
// Asks for the value the player typed (`text`: digits with an optional
// "-", full-width ones too; for switches 开 or 关, 1 or 0, on or off) on every field
// of `keys`. Nothing changes when any of them cannot take it: a read-only
// field, a value outside its range or one the save cannot take with the
// other changes. A value the field holds already is no change.
SetOutcome setFieldValues(FieldEdits& edits, const std::vector<FieldKey>& keys, const Text& text);

// The switches of `keys` turned the other way, all to the opposite of the
// first one's value as shown: a double click or Space on a switch's row.
SetOutcome toggleSwitches(FieldEdits& edits, const std::vector<FieldKey>& keys);

// The fields of `keys` back to the save's values, one change at a time: an
// experience that follows a level takes the level back with it. How many
// changes were taken back.
std::size_t revertFieldEdits(FieldEdits& edits, const std::vector<FieldKey>& keys);

// A change's field for people, in engine text: "物品 2", "角色 1.hp".
Text changeName(const FieldKey& key);

// Back to the save's values.
void discardFieldEdits(FieldEdits& edits);

// Every change asked, planned against the model in one change set.
ChangePlan planFieldEdits(const FieldEdits& edits);
