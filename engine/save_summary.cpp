#include "save_summary.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "game_data_files.h"
#include "marshal/marshal_reader.h"
#include "text/utf8_scrub.h"

namespace {

bool is(ByteSpan bytes, std::string_view text) {
  return bytes.size() == text.size() && std::equal(bytes.begin(), bytes.end(), text.begin(),
                                                   [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

std::optional<std::int64_t> integerOf(const MarshalValue& v) {
  if (v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Bignum && v.fits)) return v.integer;
  return std::nullopt;
}

// A party as long as no game has, names longer than any: shown cut.
constexpr std::size_t MAX_MEMBERS = 64;
constexpr std::size_t MAX_NAME_BYTES = 256;
constexpr std::size_t MAX_NAMES_KEPT = 4096;

ByteSpan cut(ByteSpan bytes) { return bytes.first(std::min(bytes.size(), MAX_NAME_BYTES)); }

// What the walk gathers. Object indices count within one dump, so the
// party's actors are looked up in the party's own dump.
struct Gathered {
  ByteSpan content;
  SaveSummary summary;
  std::int32_t partyDumps = 0;        // dumps whose top object is a Game_Party
  std::int32_t partyDump = -1;        // the first of them
  std::int32_t systemDump = -1;
  std::int32_t mapDump = -1;
  std::int32_t actorsArray = -1;      // the object index of the party's @actors
  bool actorsSeen = false;
  std::vector<std::int32_t> actorOrder;       // object indices, in the array's order (-1: not an object)
  // Game_Actor objects of the party's dump: the party's own members, and a
  // bounded few others (a member may be a link to one read before the
  // party's array), so a dump of millions of actors gets no map of them.
  std::map<std::int32_t, PartyMember> actors;
  std::vector<std::int32_t> members;          // objects begun as elements of @actors, up to MAX_MEMBERS
  std::map<std::int32_t, std::string> strings;  // strings of the party's dump, for names given as links
};

void onEnter(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  if (place.depth == 0 && v.kind == MarshalKind::Object) {
    if (is(v.className, "Game_Party")) {
      ++g.partyDumps;
      if (g.partyDump < 0) g.partyDump = place.dump;
    }
    if (g.systemDump < 0 && is(v.className, "Game_System")) g.systemDump = place.dump;
    if (g.mapDump < 0 && is(v.className, "Game_Map")) g.mapDump = place.dump;
  }
  if (place.dump == g.partyDump && place.depth == 1 && place.parent == MarshalKind::Object &&
      is(place.name, "@actors") && v.kind == MarshalKind::Array) {
    g.actorsArray = v.object;
    g.actorsSeen = true;
  }
  if (place.dump == g.partyDump && place.depth == 2 && place.parent == MarshalKind::Array &&
      place.parentObject == g.actorsArray && v.kind == MarshalKind::Object && g.members.size() < MAX_MEMBERS) {
    g.members.push_back(v.object);
  }
}

// Whether the actor `object`'s fields are kept.
bool keepsActor(const Gathered& g, std::int32_t object) {
  return g.actors.size() < MAX_NAMES_KEPT || g.actors.count(object) != 0 ||
         std::find(g.members.begin(), g.members.end(), object) != g.members.end();
}

void onValue(Gathered& g, const MarshalPlace& place, const MarshalValue& v) {
  SaveSummary& s = g.summary;
  if (place.depth == 0) {
    if (place.dump == 1) {
      if (const auto frames = integerOf(v); frames && *frames >= 0) s.playTimeSeconds = *frames / FRAMES_PER_SECOND;
    }
    return;
  }
  if (place.parent != MarshalKind::Object && place.parent != MarshalKind::Array) return;
  if (place.depth == 1 && place.parent == MarshalKind::Object) {
    if (place.dump == g.partyDump) {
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
  if (place.dump != g.partyDump) return;
  // The party's members, in order: objects in the array, or links to
  // objects read before it.
  if (place.parent == MarshalKind::Array && place.parentObject == g.actorsArray && place.depth == 2 &&
      g.actorOrder.size() < MAX_MEMBERS) {
    const bool actor = v.kind == MarshalKind::Object || v.kind == MarshalKind::ObjectLink;
    g.actorOrder.push_back(actor ? v.object : -1);
  }
  // Names, for an actor whose @name links to another's; a bounded few.
  if (v.kind == MarshalKind::String && v.object >= 0 && is(place.name, "@name") && g.strings.size() < MAX_NAMES_KEPT) {
    g.strings[v.object] = scrubUtf8(cut(v.bytes));
  }
  if (place.parent == MarshalKind::Object && is(place.parentClass, "Game_Actor") && keepsActor(g, place.parentObject)) {
    PartyMember& actor = g.actors[place.parentObject];
    if (is(place.name, "@name") && v.kind == MarshalKind::String) actor.name = scrubUtf8(cut(v.bytes));
    if (is(place.name, "@name") && v.kind == MarshalKind::ObjectLink) {
      const auto linked = g.strings.find(v.object);
      if (linked != g.strings.end()) actor.name = linked->second;
    }
    if (is(place.name, "@level")) actor.level = integerOf(v);
  }
}

}  // namespace

SaveSummaryResult summariseSave(ByteSpan content) {
  Gathered g;
  g.content = content;
  MarshalVisitor visitor;
  visitor.enter = [&g](const MarshalPlace& place, const MarshalValue& v) { onEnter(g, place, v); };
  visitor.value = [&g](const MarshalPlace& place, const MarshalValue& v) { onValue(g, place, v); };
  const MarshalWalk walk = walkMarshal(content, visitor);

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
  if (g.actorsSeen) {
    std::vector<PartyMember> party;
    for (std::int32_t object : g.actorOrder) {
      const auto actor = object >= 0 ? g.actors.find(object) : g.actors.end();
      party.push_back(actor != g.actors.end() ? actor->second : PartyMember{});
    }
    g.summary.party = std::move(party);
  }
  result.summary = std::move(g.summary);
  return result;
}

std::optional<std::string> mapNameIn(ByteSpan mapInfos, std::int64_t mapId) {
  const std::optional<NamesById> names = readMapNames(mapInfos);
  return names ? nameOf(*names, mapId) : std::nullopt;
}
