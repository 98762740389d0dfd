#pragma once
// Several changes to a save, checked against its model and turned into the
// byte edits that make them: whole or not at all. A value is written in
// place (a Fixnum from -2^30 to 2^30 - 1, true, false, nil, a name's
// bytes, a list of skills) and no object is renumbered, except where the
// party changes: its dumps are then written again as Ruby writes them
// (marshal_rewrite.h), with every other change of those dumps in them.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "marshal/marshal_integer.h"
#include "base/byte_edits.h"
#include "save/save_model.h"
#include "text/text.h"

// What a field may be set to. A value is refused only where no game could
// use it; the default scripts' limit is advice (`advisedMax`), never
// enforced: real games change their scripts' limits.
struct FieldLimits {
  bool boolean = false;  // a switch: true or false
  std::int64_t min = 0, max = 0;
  std::optional<std::int64_t> advisedMax;
};

// The game's own limits where its data says them: an actor's final level,
// the ids its data names. Empty when the game's data is not there.
struct GameLimits {
  std::vector<std::int32_t> finalLevels;  // index = actor id; 0: not known
  // Ids of the entries the game's data holds, sorted; empty: any id 1 to 999.
  std::vector<std::int32_t> itemIds, weaponIds, armorIds, skillIds;
  // What each class may wear (Classes.rxdata), by class id: sorted ids.
  struct ClassSets {
    std::vector<std::int32_t> weapons, armors;
  };
  std::map<std::int64_t, ClassSets> classes;
};

FieldLimits limitsOf(const FieldKey& key, const GameLimits& game);

// Whether an item, weapon or armour the party does not hold may be added
// by its id: one the game's data holds, named or not; any id 1 to 999 when
// the data is not there (the game's lists end there).
bool mayAddId(const FieldKey& key, const GameLimits& game);
constexpr std::int32_t ANY_ITEM_ID_MAX = 999;

// The party's money: 0 to this.
constexpr std::int64_t MAX_GOLD = 99999999;

// A party: 1 to this many members. The default scripts take 4; games
// raise it.
constexpr std::int64_t MAX_PARTY = 99;
constexpr std::int64_t DEFAULT_PARTY = 4;

// Whether a name may be written: valid UTF-8 of 1 to 32 characters, none
// a control character.
bool nameAccepted(const std::string& utf8);

// What a change set tells besides its refusal, one line each.
inline const Text NOTE_EQUIPMENT = "只改了装备，背包里的数量没有变";
inline const Text NOTE_PARTY_LIMIT = "默认上限 4 人：游戏可能在下次变化时改回";

struct FieldChange {
  FieldKey key;
  FieldValue value;
};

enum class PlanRefusal {
  None,
  UnknownField,  // no such field, and none may be added there
  OutOfRange,    // a value no game could use, or of the wrong kind
  Twice,         // a field named twice
  Disagree,      // an actor's level and experience that do not go together
  ReadOnly,      // the field's value is not one that can be changed
  Unwritable,    // a valid change the save cannot take exactly, or that would unmake it
};

struct ChangePlan {
  PlanRefusal refusal = PlanRefusal::None;
  Text why;                     // the refusal, for people, naming the field
  std::vector<ByteEdit> edits;  // sorted by `at`, none overlapping
  // Changes made beyond those asked: an actor's experience for a level,
  // and the level for an experience.
  std::vector<FieldChange> follows;
  // Each line once: equipment changed without the inventory, a class that
  // may not wear it, a party past the default limit.
  std::vector<Text> notes;
};

// The edits that make `changes` to the save the model was read from.
// Setting an item the party does not hold to 0 writes nothing; one it holds
// keeps its entry with the count 0, as the game's gain_item does. A new
// item is added at the end of its Hash (where Hash#[]= puts it), a switch
// or variable (ids 1 to 5000) past the end of its Array grows the Array
// with nils (as Array#[]= does). A level sets the experience to
// @exp_list[level] and an experience the level, as Game_Actor#exp= does;
// nothing else (no skills learned, HP and SP as they are). A value that
// replaces another is written in `form`; what is added, and the counts,
// always as Ruby writes them.
ChangePlan planChanges(const SaveModel& model, const std::vector<FieldChange>& changes, const GameLimits& game,
                       MarshalLongForm form = MarshalLongForm::Shortest);

// The field's name as the command line takes it: "gold", "item:3",
// "actor:1.level", "actor:1.skill:7", "switch:12", "party".
Text fieldName(const FieldKey& key);
std::optional<FieldKey> parseFieldName(const Text& name);
