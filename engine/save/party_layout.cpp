/*
 * Finds, during one walk of a save's Marshal dumps, where the party's bytes lie. layoutOnEnter
 * runs when a value begins and layoutOnValue once it has been read, and both are steered by the
 * place's dump index, depth, parent kind and name. On entry the walk notes the dump of the first
 * top-level Game_Party and Game_Player and which Array objects are the pictures and @actors; once
 * a value ends, it records the byte range of each dump, member, picture and player graphic.
 * settleLayout, called once after the walk, judges from these counts and flags whether a party
 * change can be written.
 */
#include "save/party_layout.h"

#include <string_view>

namespace {

bool is(ByteSpan bytes, std::string_view text) { return bytesAre(bytes, text); }

bool plainArray(const LayoutGathered& g, const MarshalValue& v) {
  // Only an Array whose own byte at its offset is '[' counts; an Array reached through any other
  // first byte is not plain.
  return v.kind == MarshalKind::Array && g.content[static_cast<std::size_t>(v.offset)] == '[';
}

}  // namespace

void layoutOnEnter(LayoutGathered& g, const MarshalPlace& place, const MarshalValue& v) {
  PartyLayout& l = g.layout;
  if (place.depth == 0) {
    if (place.dump == 0 && plainArray(g, v)) {
      g.picturesArray = v.object;
      // The element count follows right after the '[' byte, hence offset + 1.
      l.picturesCountAt = v.offset + 1;
    }
    // Every top-level Game_Party is counted, but only the first's dump is kept; settleLayout
    // refuses when there is more than one.
    if (v.kind == MarshalKind::Object && is(v.className, "Game_Party") && g.parties++ == 0) l.partyDump = place.dump;
    if (v.kind == MarshalKind::Object && is(v.className, "Game_Player") && g.players++ == 0) l.playerDump = place.dump;
    return;
  }
  // Each time the party gives @actors, the members gathered so far are dropped and the
  // membersObjects test starts again, so only the last @actors is described.
  if (place.dump == l.partyDump && place.depth == 1 && place.parent == MarshalKind::Object && is(place.name, "@actors")) {
    ++g.membersGiven;
    l.members.clear();
    g.membersObjects = true;
    g.membersArray = plainArray(g, v) ? v.object : -1;
    l.membersCountAt = g.membersArray >= 0 ? v.offset + 1 : -1;
  }
}

void layoutOnValue(LayoutGathered& g, const MarshalPlace& place, const MarshalValue& v) {
  PartyLayout& l = g.layout;
  if (place.depth == 0) {
    // A dump begins with its two version bytes before its top value, so its range starts two bytes
    // earlier.
    l.dumps.push_back({v.offset - 2, v.end});  // from its version bytes
    if (place.dump == 0) {
      // Both the match and picturesArray >= 0 are needed, so that an unplain first dump (-1) never
      // matches a value whose object is also -1.
      g.picturesPlain = v.object == g.picturesArray && g.picturesArray >= 0;
      l.picturesEnd = v.end;
    }
    return;
  }
  if (place.dump == 0 && place.depth == 1 && place.parentObject == g.picturesArray && place.parent == MarshalKind::Array) {
    l.pictures.push_back({v.offset, v.end});
    return;
  }
  if (place.dump == l.partyDump && place.depth == 1 && place.parent == MarshalKind::Object && is(place.name, "@actors")) {
    // When the finished value is not the plain Array entered, the count's place is dropped, and
    // settleLayout's membersCountAt >= 0 test then refuses.
    if (v.object != g.membersArray || v.kind != MarshalKind::Array) {
      g.membersArray = -1;
      l.membersCountAt = -1;
    }
    l.membersEnd = v.end;
    return;
  }
  if (place.dump == l.partyDump && place.depth == 2 && place.parent == MarshalKind::Array && g.membersArray >= 0 &&
      place.parentObject == g.membersArray) {
    l.members.push_back({v.offset, v.end});
    // Once any element is not a Game_Actor object, this stays false until @actors is given again.
    g.membersObjects = g.membersObjects && v.kind == MarshalKind::Object && is(v.className, "Game_Actor");
    return;
  }
  if (place.dump == l.playerDump && place.depth == 1 && place.parent == MarshalKind::Object) {
    if (is(place.name, "@character_name")) l.playerName = {v.offset, v.end};
    if (is(place.name, "@character_hue")) l.playerHue = {v.offset, v.end};
  }
}

PartyLayout settleLayout(LayoutGathered& g, const std::vector<std::int32_t>& party, std::int32_t actorsDumps) {
  PartyLayout& l = g.layout;
  // One party, its @actors given once as a plain Array of its members'
  // own objects, each with its id; the first dump a picture for each; one
  // Game_Player with its graphic; one Game_Actors to take new members from.
  const bool shaped = g.parties == 1 && g.players == 1 && actorsDumps == 1 && g.membersGiven == 1 &&
                      l.membersCountAt >= 0 && g.membersObjects && party.size() == l.members.size() &&
                      g.picturesPlain && l.pictures.size() == l.members.size() && l.playerName.found() &&
                      l.playerHue.found();
  // For example, a party of three with three member ranges but only two pictures gets PartyShape.
  l.why = shaped ? FieldWhy::None : FieldWhy::PartyShape;
  // g.layout is left moved-from, so this is called once, after the walk.
  return std::move(l);
}
