#pragma once
// Where the party lies in a save's dumps (PartyLayout, save_model.h),
// read in the model's walk: the Game_Party dump's @actors, the first
// dump's pictures for the save screen, Game_Player's graphic, and the
// bounds of every dump.
#include <cstdint>

#include "marshal/marshal_reader.h"
#include "save/save_model.h"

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
