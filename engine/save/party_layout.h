#pragma once
// Where the party lies in a save's dumps, read in the model's walk: the
// Game_Party dump's @actors, the first dump's pictures for the save
// screen, Game_Player's graphic, and the bounds of every dump.
#include <cstdint>
#include <vector>

#include "marshal/marshal_reader.h"
#include "save/save_field.h"

// Bytes [at, end) of the save.
struct ByteRange {
  std::int64_t at = -1, end = -1;
  bool found() const { return at >= 0; }
};

// Where the party lies in the save's dumps, for a change of who is in it:
// the Game_Party dump's @actors (a plain Array of the members' own
// objects), the first dump's pictures of the save screen (a plain Array of
// [character_name, character_hue], one per member, in the party's order),
// Game_Player's graphic (its leader's). `why` None: the party can be
// changed; else why not.
struct PartyLayout {
  FieldWhy why = FieldWhy::PartyShape;
  std::vector<ByteRange> dumps;  // each dump from its version bytes to its end
  std::int32_t partyDump = -1, playerDump = -1;
  std::int64_t membersCountAt = -1;  // @actors' count, then its elements to membersEnd
  std::int64_t membersEnd = -1;
  std::vector<ByteRange> members;
  std::int64_t picturesCountAt = -1;  // the first dump's count, then its entries
  std::int64_t picturesEnd = -1;
  std::vector<ByteRange> pictures;
  ByteRange playerName, playerHue;
};


struct LayoutGathered {
  ByteSpan content;
  PartyLayout layout;
  std::int32_t parties = 0, players = 0;
  std::int32_t picturesArray = -1;  // the first dump's top Array
  std::int32_t membersArray = -1;   // the party's last @actors Array being read
  std::int32_t membersGiven = 0;    // times the party's @actors is given
  bool membersObjects = true;       // each member an object of its own (no link)
  bool picturesPlain = false;
};

void layoutOnEnter(LayoutGathered& g, const MarshalPlace& place, const MarshalValue& v);
void layoutOnValue(LayoutGathered& g, const MarshalPlace& place, const MarshalValue& v);
// The layout once the walk is over: whether the party can be changed, with
// the party's ids (`party`), the actors read and the count of Game_Actors
// dumps.
PartyLayout settleLayout(LayoutGathered& g, const std::vector<std::int32_t>& party, std::int32_t actorsDumps);
