#pragma once
// Every place in a save that players edit, read in one walk: its value,
// whether it can be changed and why not, and where its bytes are. The
// party (Game_Party): @gold, and @items, @weapons, @armors (Hash of id to
// count); the actors of the Game_Actors dump's @data (on load the game's
// scripts replace the party's own copies of its actors with these), with
// the party's members and their order from the party's dump; the switches
// and variables (Game_Switches, Game_Variables @data: index to value).
// Whatever Ruby reads there is listed: a group that is another's Hash, an
// actor in @data twice, an id no change can name are read-only, saying
// why, and what is editable a change set takes.
#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "save/actor_stats.h"
#include "save/save_summary.h"
#include "text/text.h"

enum class FieldGroup : std::uint8_t { Gold, Item, Weapon, Armor, Actor, Switch, Variable };

// Which field: the group, the id within it (0 for the money), the actor's
// stat.
struct FieldKey {
  FieldGroup group = FieldGroup::Gold;
  std::int32_t id = 0;
  ActorStat stat = ActorStat::Level;
  friend auto operator<=>(const FieldKey&, const FieldKey&) = default;
};

enum class ValueType : std::uint8_t { Integer, Boolean, Nil, Other };
struct FieldValue {
  ValueType type = ValueType::Nil;
  std::int64_t integer = 0;  // Integer
  bool flag = false;         // Boolean
  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};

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

// A Hash or an Array in which fields are added: where its count is written
// and where a new pair or element goes (a Hash's default stays last).
struct FieldHolder {
  bool found = false;
  bool growable = false;  // plain ('{', '[': no wrapper), its count where Ruby writes it
  Text why;               // why not growable
  std::int64_t countAt = -1;
  std::int64_t countExtent = 0;
  std::int64_t count = 0;
  std::int64_t insertAt = -1;
};

struct ActorRecord {
  std::int32_t id = 0;  // its index in Game_Actors' @data
  std::optional<std::string> name;  // UTF-8, scrubbed, cut as the summary's
  // @exp_list (its own, or another actor's it links to), for a level's
  // experience and back: where its first element lies in the save's bytes
  // and how many it has, read when needed (expListOf). -1 when it is not
  // an Array of Fixnums (index 0 may be nil) of two or more.
  std::int64_t expListAt = -1;
  std::int64_t expListCount = 0;
};

// An @exp_list as Ruby indexes it: index = level; none where it is nil.
using ExpList = std::vector<std::optional<std::int64_t>>;

// The ids a field may have: what the command line names and the game
// uses. Items, weapons, armours and actors 1 to 999999999 (nine digits);
// switches and variables 1 to 5000, as the game's data takes them.
constexpr std::int32_t MAX_FIELD_ID = 999999999;
constexpr std::int32_t MAX_SWITCH_ID = 5000;
bool fieldIdAccepted(const FieldKey& key);

// Why an actor's level or experience cannot be changed, in one line.
inline const Text WHY_NO_EXP_LIST = "存档里没有这个角色的经验表，不能改等级和经验";
inline const Text WHY_LEVEL_NOT_INTEGER = "等级不是整数，不能由经验算出";
inline const Text WHY_LEVEL_OUTSIDE = "等级不在这个角色的经验表里（游戏改经验时会出错），不能改经验";

struct SaveModel {
  SaveReading reading = SaveReading::NotSave;  // Read: the fields below are the save's
  // The bytes it was read from, which must outlive it: an actor's
  // experience list is read from them when needed.
  ByteSpan content;
  std::vector<SaveField> fields;  // sorted by key
  FieldHolder items, weapons, armors, switches, variables;
  std::vector<ActorRecord> actors;  // by id
  std::vector<std::int32_t> party;  // the members' actor ids, in the party's order
  // What tells the save from the player's others, read in the same walk
  // (the file's time and the map's name are not in the bytes).
  SaveSummaryResult summary;
  const SaveField* find(const FieldKey& key) const;
  // Where a group's new fields go: items, weapons, armours, switches,
  // variables.
  const FieldHolder& holder(FieldGroup group) const;
  FieldHolder& holder(FieldGroup group);
  const ActorRecord* actor(std::int32_t id) const;
};

// The actor's @exp_list read from the model's bytes; empty when it has none.
ExpList expListOf(const SaveModel& model, const ActorRecord& actor);

// The model of a save's bytes. A save whose dumps do not all read is
// Damaged and has no fields. `only` (sorted), when given, names the fields
// kept, and the actors kept are theirs; the others are read but not kept.
// What the model keeps is its fields and actors, never a record per object
// of the save: with `only`, a save of millions of objects costs a few bytes
// an actor beyond its bytes.
SaveModel readSaveModel(ByteSpan content, const std::vector<FieldKey>* only = nullptr);

// Each field of the save in the save's order, none kept: for a listing of
// a save of millions of fields in the memory of its bytes. A key that comes
// twice is given once, with its last value (Ruby's); a kind of data the
// save holds twice is read-only, as in the model. `each` also gets the
// model without its fields: the holders, and of the actors only the
// field's own (its name); the caller gets the holders at the end.
SaveModel forEachSaveField(ByteSpan content, const std::function<void(const SaveField&, const SaveModel&)>& each);

// The summary of a save's bytes, from the model's walk (the file's time and
// the map's name are not in them: see the callers).
SaveSummaryResult summariseSave(ByteSpan content);
