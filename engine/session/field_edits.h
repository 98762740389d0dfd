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

// Party: who is in the party, a row per member in its order.
enum class FieldTab : std::uint8_t { Items, Weapons, Armors, Actors, Switches, Variables, Party };
constexpr int FIELD_TAB_COUNT = 7;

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
  // What the last write of the changes told besides (equipment changed
  // without the inventory, a party past the default limit), a line each.
  std::vector<Text> savedNotes;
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
  // A member's row of the party: the party's field with the member's
  // actor id, {Party, id}.
  FieldKey key;
  std::string number;  // the id
  // The game's name, "（未命名）" where it names none; for an actor's field
  // the actor's and the field's, "阿尔西斯 · 等级".
  std::string name;
  // The count, level..., "开" or "关"; a name; the name of what is worn,
  // "（无）" for nothing; "已学会" or "未学会"; a member's place in the
  // party; "—" for a value that is no number.
  std::string value;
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

// The same from a window's text, given both as engine text and as UTF-8
// (a name may hold characters GBK lacks): an actor's name takes the UTF-8
// as typed, 1 to 32 characters; the others the engine text as above.
// setFieldValues takes a name in ASCII alone, the same bytes in UTF-8.
SetOutcome setTypedValues(FieldEdits& edits, const std::vector<FieldKey>& keys, const Text& text,
                          const std::string& utf8);

// A value chosen from a list (valueChoices) on every field of `keys`.
SetOutcome setChosenValue(FieldEdits& edits, const std::vector<FieldKey>& keys, std::int64_t value);

// What the fields of `keys` may be chosen from, "（无）" (0) first: the
// game's weapons for weapons, its armours of the slot's kind for one
// slot (shield, helmet, body armour, accessory). Empty where the game's
// data names none of them, or the keys are not all the same slot: the
// value is typed then.
struct ValueChoice {
  std::int64_t value = 0;
  std::string label;  // UTF-8: "5 铜剑二"
};
std::vector<ValueChoice> valueChoices(const FieldEdits& edits, const std::vector<FieldKey>& keys);
// The value the fields of `keys` hold now (a change asked, else the save's),
// when they all hold the same Integer: the choice shown as chosen.
std::optional<std::int64_t> heldValue(const FieldEdits& edits, const std::vector<FieldKey>& keys);

// The switches or skills of `keys` turned the other way, all to the
// opposite of the first one's value as shown: a double click or Space on
// their rows. A skill learned is forgotten, one not learned is learned.
SetOutcome toggleSwitches(FieldEdits& edits, const std::vector<FieldKey>& keys);
// Whether `keys` are turned so: all switches or all skills.
bool toggledFields(const std::vector<FieldKey>& keys);
// Whether `keys` take text: all actors' names.
bool textFields(const std::vector<FieldKey>& keys);

// The party as the change asked makes it, else as the save holds it.
std::vector<std::int32_t> partyShown(const FieldEdits& edits);
// The actors the save holds that are not in it, by id, to join it.
std::vector<ValueChoice> actorsToJoin(const FieldEdits& edits);
// A change of who is in the party, asked as the party's one field: an
// actor joins at its end, a member leaves, a member moves a place up
// (towards the leader) or down. A party the same as the save's is no
// change. Refused as any change is: a party the save cannot take, or one
// without the member who carries the save's mark, says why.
enum class PartyStep : std::uint8_t { Join, Leave, Up, Down };
SetOutcome changeParty(FieldEdits& edits, PartyStep step, std::int32_t actor);
// Which steps `actor` (a member, or for Join one to join; 0: none
// chosen) can take: none where the party cannot change; no member leaves
// a party of one.
bool partyStepPossible(const FieldEdits& edits, PartyStep step, std::int32_t actor);

// The fields of `keys` back to the save's values, one change at a time: an
// experience that follows a level takes the level back with it. How many
// changes were taken back.
std::size_t revertFieldEdits(FieldEdits& edits, const std::vector<FieldKey>& keys);

// What a change set tells besides (ChangePlan.notes, savedNotes) as one
// line: "只改了装备，背包里的数量没有变。"; empty for none.
Text notesLine(const std::vector<Text>& notes);

// A change's field for people, in engine text: "物品 2", "角色 1 · HP",
// "角色 1 · 技能 7", "队伍".
Text changeName(const FieldKey& key);
// A line of a change plan (a refusal, a note) that begins with the command
// line's name of one of `asked` ("actor:1.weapon_id："), with its name
// for people instead.
Text inPlayersWords(const Text& line, const std::map<FieldKey, FieldValue>& asked);

// Back to the save's values.
void discardFieldEdits(FieldEdits& edits);

// Every change asked, planned against the model in one change set.
ChangePlan planFieldEdits(const FieldEdits& edits);
