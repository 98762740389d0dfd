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
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "save/actor_stats.h"
#include "save/party_layout.h"
#include "save/field_records.h"
#include "save/save_field.h"
#include "save/save_summary.h"
#include "text/text.h"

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
  // @skills when it is a plain Array of Fixnums standing alone: where its
  // count is written, where its elements end, its ids in its order.
  // skillsCountAt -1: none such (`skillsWhy` says why).
  std::int64_t skillsCountAt = -1;
  std::int64_t skillsCountExtent = 0;
  std::int64_t skillsEnd = -1;
  std::vector<std::int32_t> skills;
  FieldWhy skillsWhy = FieldWhy::SkillList;
  std::optional<std::int64_t> classId;  // @class_id, for what its class may wear
  // The actor's object in the Game_Actors dump, and its @character_name and
  // @character_hue values: what the party and the save's pictures are made
  // from when it joins or leads. -1 when not read.
  ByteRange object, characterName, characterHue;
};

// An @exp_list as Ruby indexes it: index = level; none where it is nil.
using ExpList = std::vector<std::optional<std::int64_t>>;

// The ids a field may have: what the command line names and the game
// uses. Items, weapons, armours and actors 1 to 999999999 (nine digits);
// switches and variables 1 to 5000, as the game's data takes them.
constexpr std::int32_t MAX_FIELD_ID = 999999999;
constexpr std::int32_t MAX_SWITCH_ID = 5000;
bool fieldIdAccepted(const FieldKey& key);

struct SaveModel {
  SaveReading reading = SaveReading::NotSave;  // Read: the fields below are the save's
  // The bytes it was read from, which must outlive it: an actor's
  // experience list is read from them when needed.
  ByteSpan content;
  std::vector<SaveField> fields;  // sorted by key
  FieldHolder items, weapons, armors, switches, variables;
  std::vector<ActorRecord> actors;  // by id
  std::vector<std::int32_t> party;  // the members' actor ids, in the party's order
  PartyLayout partyLayout;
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

// Where a name's length is written, the string at `at` being its value:
// after its '"', inside an 'I' wrapper or not; -1 for any other form.
std::int64_t nameLengthAt(ByteSpan content, std::int64_t at);

// The party as one field: its members' ids, editable where its dumps are
// as the game writes them.
SaveField partyField(const SaveModel& model);

// The model of a save's bytes. A save whose dumps do not all read is
// Damaged and has no fields. `only` (sorted), when given, names the fields
// kept, and the actors kept are theirs; the others are read but not kept.
// What the model keeps is its fields and actors, never a record per object
// of the save: with `only`, a save of millions of objects costs a few bytes
// an actor beyond its bytes.
SaveModel readSaveModel(ByteSpan content, const std::vector<FieldKey>* only = nullptr);

// Every field of a save as a listing gives it, read in one walk with the
// model of the fields named in `only` (sorted; the money, for the open's
// checks): each field recorded in a few bytes (field_records.h) as the walk
// meets it, and given by forEachListedField once the walk has told which
// are Ruby's, in the save's order. A key that comes twice is given once,
// with its last value (Ruby's) where the last comes; a kind of data the
// save holds twice is read-only, as in the model; a group that is another's
// Hash gives that one's fields again, read-only.
struct SaveListing {
  SaveModel model;  // the fields of `only`, the holders, the summary, the party
  FieldRecords records;
  // A group's records before this one are of a holder given again.
  std::array<std::int64_t, FIELD_GROUPS> firstRecord{};
  std::array<bool, FIELD_GROUPS> heldTwice{};
  // For each party's group, the groups that are its Hash.
  std::array<std::vector<FieldGroup>, FIELD_GROUPS> sameHash;
  std::array<KeyRepeats, 4> repeats;  // gold, items, weapons, armours: by id
  std::vector<std::int32_t> sharedNames;  // actors whose name a later link shares, sorted
  std::vector<std::int32_t> plainSkills;  // actors whose @skills can take a change, sorted
};
SaveListing listSaveFields(ByteSpan content, const std::vector<FieldKey>& only = {});

// Each field of the listing, as above. `each` also gets the model without
// its fields: the holders, and of the actors only the field's own, with its
// name. Once: the listing's count of repeated keys is used up.
void forEachListedField(SaveListing& listing, const std::function<void(const SaveField&, const SaveModel&)>& each);

// Both: the listing's model (without fields) after giving each field.
SaveModel forEachSaveField(ByteSpan content, const std::function<void(const SaveField&, const SaveModel&)>& each);

// The summary of a save's bytes, from the model's walk (the file's time and
// the map's name are not in them: see the callers).
SaveSummaryResult summariseSave(ByteSpan content);
