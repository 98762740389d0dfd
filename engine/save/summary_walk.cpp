#include "save/summary_walk.h"

#include <algorithm>
#include <string_view>

#include "text/utf8_scrub.h"

namespace {

bool is(ByteSpan bytes, std::string_view text) { return bytesAre(bytes, text); }

std::optional<std::int64_t> integerOf(const MarshalValue& v) {
  if (v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Bignum && v.fits)) return v.integer;
  return std::nullopt;
}

// A party longer than a change may make it (99): shown cut, and not
// changed.
constexpr std::size_t MAX_MEMBERS = 99;
constexpr std::size_t MAX_NAMES_KEPT = 4096;

// Arrays of the party's dump whose elements are kept, for an @actors given
// as a link to one read before: a bounded few.
constexpr std::size_t MAX_ARRAYS_KEPT = 4096;
constexpr std::int64_t MAX_ACTOR_ID = 999;


}  // namespace

void summaryOnEnter(SummaryGathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 0 && v.kind == MarshalKind::Object) {
    if (is(v.className, "Game_Party")) {
      ++g.partyDumps;
      if (g.party.dump < 0) g.party.dump = place.dump;
    }
    if (g.gameActors.dump < 0 && is(v.className, "Game_Actors")) g.gameActors.dump = place.dump;
    if (g.systemDump < 0 && is(v.className, "Game_System")) g.systemDump = place.dump;
    if (g.mapDump < 0 && is(v.className, "Game_Map")) g.mapDump = place.dump;
    return;
  }
  if (place.dump == g.gameActors.dump && place.depth == 1 && place.parent == MarshalKind::Object &&
      is(place.name, "@data") && v.kind == MarshalKind::Array) {
    // @data given again: the actors of the one before are not the game's.
    g.actorsData = v.object;
    g.actorIds.clear();
    g.gameActors.actors.clear();
  }
  // An actor of Game_Actors' @data begins: known by its index. The game
  // takes no actor past 999 (Game_Actors#[]), so a hostile @data of
  // millions costs nothing.
  if (place.dump == g.gameActors.dump && place.depth == 2 && place.parent == MarshalKind::Array &&
      place.parentObject == g.actorsData && v.kind == MarshalKind::Object && place.index <= MAX_ACTOR_ID) {
    g.actorIds[v.object] = place.index;
  }
  if (place.dump == g.party.dump && place.depth == 1 && place.parent == MarshalKind::Object &&
      is(place.name, "@actors") && v.kind == MarshalKind::Array) {
    g.partyArray = v.object;
    g.members.clear();
  }
  if (place.dump == g.party.dump && place.depth == 2 && place.parent == MarshalKind::Array &&
      place.parentObject == g.partyArray && v.kind == MarshalKind::Object && g.members.size() < MAX_MEMBERS) {
    g.members.push_back(v.object);
  }
  if (place.dump == g.party.dump && v.kind == MarshalKind::Array && g.arrays.size() < MAX_ARRAYS_KEPT) {
    g.arrays[v.object];
  }
}

namespace {

// Names and levels of the actors of a dump, names given as links followed;
// only of the actors `keep` says (a hostile dump may hold millions).
template <class Keep>
void gatherActor(DumpObjects& d, const MarshalPlace& place, const MarshalValue& v, Keep keep) {
  if (v.kind == MarshalKind::String && v.object >= 0 && d.strings.size() < MAX_NAMES_KEPT) {
    d.strings[v.object] = scrubUtf8(cutName(v.bytes));
  }
  if (place.parent != MarshalKind::Object || !is(place.parentClass, "Game_Actor") || !keep(place.parentObject)) return;
  ActorSeen& actor = d.actors[place.parentObject];
  if (is(place.name, "@name")) {
    const auto linked = v.kind == MarshalKind::ObjectLink ? d.strings.find(v.object) : d.strings.end();
    actor.member.name = v.kind == MarshalKind::String ? std::optional<std::string>(scrubUtf8(cutName(v.bytes)))
                        : linked != d.strings.end()   ? std::optional<std::string>(linked->second)
                                                      : std::nullopt;
  }
  if (is(place.name, "@level")) actor.member.level = integerOf(v);
  if (is(place.name, "@actor_id")) actor.id = integerOf(v);
}

}  // namespace

void summaryOnValue(SummaryGathered& g, const MarshalPlace& place, const MarshalValue& v) {
  SaveSummary& s = g.summary;
  if (place.depth == 0) {
    if (place.dump == 1) {
      if (const auto frames = integerOf(v); frames && *frames >= 0) s.playTimeSeconds = *frames / FRAMES_PER_SECOND;
    }
    return;
  }
  if (place.parent != MarshalKind::Object && place.parent != MarshalKind::Array) return;
  if (place.depth == 1 && place.parent == MarshalKind::Object) {
    if (place.dump == g.party.dump) {
      if (is(place.name, "@gold")) {
        // The last @gold is the one Ruby keeps. Only a Fixnum standing alone
        // (no 'I', 'e' or 'C' before its 'i') is the field the writer knows.
        const bool plain = v.kind == MarshalKind::Fixnum && g.content[static_cast<std::size_t>(v.offset)] == 'i';
        s.money = plain ? std::optional<std::int64_t>(v.integer) : std::nullopt;
        s.moneyFixnumAt = plain ? v.offset : -1;
      } else if (is(place.name, "@steps")) {
        s.steps = integerOf(v);
      }
    } else if (place.dump == g.systemDump && is(place.name, "@save_count")) {
      s.saveCount = integerOf(v);
    } else if (place.dump == g.mapDump && is(place.name, "@map_id")) {
      s.mapId = integerOf(v);
    }
  }
  if (place.dump == g.gameActors.dump) {
    gatherActor(g.gameActors, place, v, [&g](std::int32_t object) { return g.actorIds.count(object) != 0; });
  }
  if (place.dump != g.party.dump) return;
  // The party's @actors, the last one as Ruby keeps it: an array, or a link
  // to one read before it under another name.
  if (place.depth == 1 && place.parent == MarshalKind::Object && is(place.name, "@actors")) {
    const bool array = v.kind == MarshalKind::Array || v.kind == MarshalKind::ObjectLink;
    g.partyActors = array ? std::optional<std::int32_t>(v.object) : std::nullopt;
  }
  // Arrays' elements, in order: objects, or links to objects read before.
  if (place.parent == MarshalKind::Array) {
    const auto array = g.arrays.find(place.parentObject);
    if (array != g.arrays.end() && array->second.size() < MAX_MEMBERS) {
      const bool object = v.kind == MarshalKind::Object || v.kind == MarshalKind::ObjectLink;
      array->second.push_back(object ? v.object : -1);
    }
  }
  // The party's own members, and a bounded few others (a member may be a
  // link to one read before the party's array).
  gatherActor(g.party, place, v, [&g](std::int32_t object) {
    return g.party.actors.size() < MAX_NAMES_KEPT || g.party.actors.count(object) != 0 ||
           std::find(g.members.begin(), g.members.end(), object) != g.members.end();
  });
}

namespace {

// The party as the game shows it once loaded: each member's actor of the
// same id in Game_Actors, else (a save without it) the party's own copy.
std::vector<PartyMember> partyOf(const SummaryGathered& g, const std::vector<std::int32_t>& members) {
  std::map<std::int64_t, const PartyMember*> byId;
  for (const auto& [object, index] : g.actorIds) {
    const auto actor = g.gameActors.actors.find(object);
    if (actor != g.gameActors.actors.end()) byId[index] = &actor->second.member;
  }
  std::vector<PartyMember> party;
  for (std::int32_t object : members) {
    const auto own = object >= 0 ? g.party.actors.find(object) : g.party.actors.end();
    if (own == g.party.actors.end()) {
      party.push_back(PartyMember{});
      continue;
    }
    const auto shown = own->second.id ? byId.find(*own->second.id) : byId.end();
    party.push_back(shown != byId.end() ? *shown->second : own->second.member);
  }
  return party;
}

}  // namespace

SaveSummaryResult summaryOf(SummaryGathered& g, const MarshalWalk& walk) {
  SaveSummaryResult result;
  result.dumps = walk.dumps;
  result.end = walk.end;
  if (walk.damaged()) {
    result.reading = SaveReading::Damaged;
    result.errorOffset = walk.errorOffset;
    return result;
  }
  if (walk.dumps == 0) return result;
  result.reading = SaveReading::Read;
  // Two parties: which one the game keeps is not for this tool to guess.
  if (g.partyDumps > 1) {
    g.summary.money.reset();
    g.summary.moneyFixnumAt = -1;
  }
  if (g.partyActors) {
    const auto members = g.arrays.find(*g.partyActors);
    g.summary.party = partyOf(g, members != g.arrays.end() ? members->second : std::vector<std::int32_t>{});
  }
  result.summary = std::move(g.summary);
  return result;
}

std::vector<std::int32_t> partyActorIds(const SummaryGathered& g) {
  std::vector<std::int32_t> ids;
  if (!g.partyActors) return ids;
  const auto members = g.arrays.find(*g.partyActors);
  if (members == g.arrays.end()) return ids;
  for (std::int32_t object : members->second) {
    const auto own = object >= 0 ? g.party.actors.find(object) : g.party.actors.end();
    if (own != g.party.actors.end() && own->second.id && *own->second.id >= 0 && *own->second.id <= 0x7FFFFFFF) {
      ids.push_back(static_cast<std::int32_t>(*own->second.id));
    }
  }
  return ids;
}

std::map<std::int64_t, std::string> gameActorNames(const SummaryGathered& g) {
  std::map<std::int64_t, std::string> names;
  for (const auto& [object, index] : g.actorIds) {
    const auto actor = g.gameActors.actors.find(object);
    if (actor != g.gameActors.actors.end() && actor->second.member.name) names[index] = *actor->second.member.name;
  }
  return names;
}
