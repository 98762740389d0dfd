#pragma once
// The fields of the open save as the window of more changes edits them,
// without the window: their rows by tab, filtered, with the changes the
// player has asked for and not yet saved shown on them; a value set on
// several fields at once, checked whole against the save; and the one
// write of them all. Row texts are UTF-8, as the game's names are;
// messages are engine texts.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "save/change_plan.h"
#include "session/editor_state.h"
#include "session/editor_view.h"
#include "game/game_data.h"
#include "save/save_model.h"
#include "text/text.h"

enum class FieldTab : std::uint8_t { Items, Weapons, Armors, Actors, Switches, Variables };
constexpr int FIELD_TAB_COUNT = 6;

struct FieldEdits {
  SaveModel model;                 // the save as last read or written
  std::vector<SaveField> fields;   // its fields and those the game names that it lacks, by key
  GameData game;                   // the names, from the game's folder
  GameLimits limits;
  std::map<FieldKey, FieldValue> asked;    // the player's changes, not yet saved
  std::map<FieldKey, FieldValue> follows;  // what they change besides: an actor's experience for a level, and back
};

// The fields of the save `content` with the names in `game`; no changes.
void loadFieldEdits(FieldEdits& edits, ByteSpan content, GameData game);
// The same save read again after a write (of the money, say): the changes
// asked are kept where they still change something.
void readFieldEdits(FieldEdits& edits, ByteSpan content);

struct FieldRow {
  FieldKey key;
  std::string number;  // the id
  // The game's name, "（未命名）" where it names none; for an actor's field
  // the actor's and the field's, "阿尔西斯 · 等级".
  std::string name;
  std::string value;   // the count, level..., "开" or "关"; "—" for a value that is no number
  bool changed = false;  // `value` is a change not yet saved
  bool editable = false;
  Text why;              // why not editable
};

// The rows of `tab` in the order of their ids: those whose name or number
// holds `filter` (UTF-8, ASCII letters in either case; empty: all), and
// with `heldOnly` only what the party has (a count above 0, a member of the
// party, a switch on, a variable not 0) or what has a change.
std::vector<FieldRow> fieldRows(const FieldEdits& edits, FieldTab tab, const std::string& filter, bool heldOnly);

// How many fields the changes not yet saved change.
std::size_t changeCount(const FieldEdits& edits);

// The values the fields all take, for people: "0～9999（默认上限 99）",
// "开 或 关"; empty for no fields.
Text rangeText(const FieldEdits& edits, const std::vector<FieldKey>& keys);

struct SetOutcome {
  bool done = false;
  Text message;  // the refusal; or what the change does besides, or advice; may be empty
};
// Asks for the value the player typed (`text`: digits with an optional
// "-", full-width ones too; for switches 开 or 关, 1 or 0) on every field
// of `keys`. Nothing changes when any of them cannot take it: a read-only
// field, a value outside its range or one the save cannot take with the
// other changes. A value the field holds already is no change.
SetOutcome setFieldValues(FieldEdits& edits, const std::vector<FieldKey>& keys, const Text& text);

// Back to the save's values.
void discardFieldEdits(FieldEdits& edits);

// Writes every change asked in one write, as a save of the money is written
// (the lock, the check that the file is the one read, the day's backup and
// its notice, the messages), then reads the save again: its summary and
// money in `state`, its fields in `edits`. False when it was not written;
// the save is then closed, as after any refused write.
bool saveFieldEdits(SaveEditorState& state, const EditorView& view, FieldEdits& edits);
