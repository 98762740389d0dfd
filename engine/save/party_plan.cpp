#include "save/party_plan.h"

#include <algorithm>

#include "marshal/marshal_integer.h"
#include "marshal/marshal_rewrite.h"
#include "save/save_check.h"
#include "text/codec.h"

namespace {

MarshalPiece bytesPiece(Bytes bytes) {
  MarshalPiece piece;
  piece.kind = MarshalPiece::Kind::Bytes;
  piece.bytes = std::move(bytes);
  return piece;
}

MarshalPiece copyOf(const ByteRange& range) {
  MarshalPiece piece;
  piece.kind = MarshalPiece::Kind::Copy;
  piece.at = range.at;
  piece.end = range.end;
  return piece;
}

PartyPlan refused(const Text& why) { return {true, why, {}}; }

const Text& whyNotRewritten(RewriteRefusal refusal) {
  // Also a copied value (a joining member, its graphic) that holds a link
  // to an object outside it, which Ruby would write in full there.
  static const Text removed = "存档里的队员或行走图和别处共用对象（别处引用它们），这样改写不了";
  static const Text other = "存档里队伍的写法特殊，这样改写不了";
  return refusal == RewriteRefusal::LinkToRemoved ? removed : other;
}

}  // namespace

PartyPlan planParty(const SaveModel& model, const std::vector<std::int32_t>& ids, std::vector<ByteEdit> others) {
  if (ids == model.party) return {false, {}, std::move(others)};
  const PartyLayout& l = model.partyLayout;
  std::vector<MarshalSplice> splices;
  // The change set's other edits go into the same writing, as they are.
  // A change set's edits replace values in place (marshal_rewrite.h).
  for (ByteEdit& e : others) splices.push_back({e.at, e.at + e.removed, {bytesPiece(std::move(e.inserted))}, true});
  const Bytes count = encodeMarshalLong(static_cast<std::int64_t>(ids.size()));
  MarshalSplice members{l.membersCountAt, l.membersEnd, {bytesPiece(count)}};
  MarshalSplice pictures{l.picturesCountAt, l.picturesEnd, {bytesPiece(count)}};
  for (std::int32_t id : ids) {
    const auto stays = std::find(model.party.begin(), model.party.end(), id);
    if (stays != model.party.end()) {
      const auto at = static_cast<std::size_t>(stays - model.party.begin());
      members.pieces.push_back(copyOf(l.members[at]));
      pictures.pieces.push_back(copyOf(l.pictures[at]));
      continue;
    }
    const ActorRecord& actor = *model.actor(id);
    if (!actor.characterName.found() || !actor.characterHue.found()) {
      return refused("角色 " + intToText(id) + " 没有行走图（@character_name、@character_hue），不能加入队伍");
    }
    members.pieces.push_back(copyOf(actor.object));
    MarshalPiece picture;
    picture.kind = MarshalPiece::Kind::Array;
    picture.elements = {copyOf(actor.characterName), copyOf(actor.characterHue)};
    pictures.pieces.push_back(std::move(picture));
  }
  splices.push_back(std::move(members));
  splices.push_back(std::move(pictures));
  if (model.party.empty() || model.party.front() != ids.front()) {
    // The game shows the Game_Actors dump's actor: a member the dump lacks
    // has no graphic to lead with.
    const ActorRecord* leader = model.actor(ids.front());
    if (leader == nullptr || !leader->characterName.found() || !leader->characterHue.found()) {
      return refused("角色 " + intToText(ids.front()) + " 没有行走图（@character_name、@character_hue），不能当队首");
    }
    splices.push_back({l.playerName.at, l.playerName.end, {copyOf(leader->characterName)}});
    splices.push_back({l.playerHue.at, l.playerHue.end, {copyOf(leader->characterHue)}});
  }
  std::stable_sort(splices.begin(), splices.end(), [](const MarshalSplice& a, const MarshalSplice& b) { return a.at < b.at; });
  std::vector<DumpBounds> dumps;
  for (const ByteRange& d : l.dumps) dumps.push_back({d.at, d.end});
  MarshalRewrite rewrite = rewriteDumps(model.content, dumps, splices);
  if (rewrite.refusal != RewriteRefusal::None) return refused(whyNotRewritten(rewrite.refusal));
  // The save is known by the picture of the member who wears the game's
  // graphic: without it, this tool could not open the save again.
  if (!hasGameSignatureAfterEdits(model.content, rewrite.edits)) {
    return refused("队伍里要留着穿“019-Thief04”行走图的队员：存档靠它才认得出来，移出后本工具就打不开这个存档了");
  }
  return {false, {}, std::move(rewrite.edits)};
}
