#pragma once
// A change of who is in the party, as the game would have written the
// save with that party: the Game_Party dump's @actors holds each member's
// object (one who stays keeps the party's own copy, one who joins is the
// Game_Actors dump's object for that actor); the first dump's pictures for
// the save screen ([character_name, character_hue], one per member) go
// with their members, a joining member's made from its object; and where
// the leader changes, Game_Player's graphic becomes the new leader's, as
// Game_Player#refresh sets it.
#include <vector>

#include "base/byte_edits.h"
#include "save/save_model.h"
#include "text/text.h"

struct PartyPlan {
  bool refused = false;
  Text why;                     // why refused
  std::vector<ByteEdit> edits;  // sorted, none overlapping
};

// The edits that make `ids` (checked: 1 to 99 actors of the save, each
// once) the party, with `others` (the change set's other edits, sorted)
// made in the same writing. Refused, with nothing, where the save cannot
// take it exactly, or would no longer hold the game's signature.
PartyPlan planParty(const SaveModel& model, const std::vector<std::int32_t>& ids, std::vector<ByteEdit> others);
