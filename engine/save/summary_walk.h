#pragma once
// The summary's share of a save's one walk (save_model.cpp runs it beside
// the model's): the money, play time, save count, steps, map, and the party
// as the game shows it once loaded. On load the game's scripts replace the
// party's own copies of its members with the Game_Actors dump's actors of
// the same ids (Game_Party#refresh), so those are the ones shown, in the
// party's order. Everything kept is bounded: a hostile save of millions of
// actors or names costs none of them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "marshal/marshal_reader.h"
#include "save/save_summary.h"

// An actor as one dump holds it.
struct ActorSeen {
  PartyMember member;
  std::optional<std::int64_t> id;  // its @actor_id
};

// The actors, names and arrays of one dump. Object indices count within a
// dump, so each is looked up in its own.
struct DumpObjects {
  std::int32_t dump = -1;
  std::map<std::int32_t, ActorSeen> actors;      // Game_Actor objects
  std::map<std::int32_t, std::string> strings;   // for names given as links
};

// What the walk gathers. On load the game's scripts replace the party's own
// copies of its members with the Game_Actors dump's actors of the same ids
// (Game_Party#refresh), so those are the ones shown, in the party's order.
struct SummaryGathered {
  ByteSpan content;
  SaveSummary summary;
  std::int32_t partyDumps = 0;        // dumps whose top object is a Game_Party
  std::int32_t systemDump = -1;
  std::int32_t mapDump = -1;
  DumpObjects party, gameActors;      // the first Game_Party's and Game_Actors' dumps
  std::int32_t actorsData = -1;       // Game_Actors' @data
  std::map<std::int32_t, std::int64_t> actorIds;  // Game_Actors' actors by object: their index in @data
  std::optional<std::int32_t> partyActors;  // the last @actors of the party: an array's object index
  std::int32_t partyArray = -1;             // the party's @actors array being read
  std::vector<std::int32_t> members;        // objects begun as its elements, up to MAX_MEMBERS
  std::map<std::int32_t, std::vector<std::int32_t>> arrays;  // the party dump's arrays: element objects (-1: none)
};

void summaryOnEnter(SummaryGathered& g, const MarshalPlace& place, const MarshalValue& v);
void summaryOnValue(SummaryGathered& g, const MarshalPlace& place, const MarshalValue& v);
// The summary once the walk is over.
SaveSummaryResult summaryOf(SummaryGathered& g, const MarshalWalk& walk);
// The party's members' @actor_id, in the party's order: each member a
// Game_Actor of the party's last @actors (an Array, or a link to one).
std::vector<std::int32_t> partyActorIds(const SummaryGathered& g);
// The names of the Game_Actors dump's actors by id (names given as links
// followed), up to the ids the game takes.
std::map<std::int64_t, std::string> gameActorNames(const SummaryGathered& g);
