/*
 * Builds the JSON summary of a save: each optional field becomes its value or null, the party
 * becomes an array of name-and-level objects or null when not known, and the modified time becomes
 * an ISO UTC string.
 */
#include "summary_output.h"

#include "base/clock.h"

namespace {

using nlohmann::json;

// Integer and string fields both turn an empty optional into JSON null.
json orNull(const std::optional<std::int64_t>& value) { return value ? json(*value) : json(nullptr); }
json orNull(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

}  // namespace

json summaryJson(const SaveSummary& s) {
  json party = nullptr;
  if (s.party) {
    party = json::array();
    for (const PartyMember& member : *s.party) {
      party.push_back({{"name", orNull(member.name)}, {"level", orNull(member.level)}});
    }
  }
  return {{"money", orNull(s.money)},
          {"play_time_seconds", orNull(s.playTimeSeconds)},
          {"save_count", orNull(s.saveCount)},
          {"steps", orNull(s.steps)},
          {"map_id", orNull(s.mapId)},
          {"map_name", orNull(s.mapName)},
          {"party", party},
          {"modified", s.modified ? json(isoTimeUtc(*s.modified)) : json(nullptr)}};
}
