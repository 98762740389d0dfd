/*
 * Builds save bytes by concatenation. charactersDump and partyDump make whole dumps, gameSave
 * appends nil dumps until there are twelve, and saveWithField joins the two dumps into a full
 * save. systemDumpWithGold and partyDumpAfterActorGold give dumps in which an @gold comes before
 * the party's own field.
 */
#include "save_fixtures.h"

#include <algorithm>

Bytes joinBytes(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes charactersDump(bool withGame) {
  // With the game's signature, the name is every byte of THIEF_BYTES but its last.
  const Bytes character = withGame ? Bytes(THIEF_BYTES.begin(), THIEF_BYTES.end() - 1)
                                   : Bytes{'0', '0', '1', '-', 'F', 'i', 'g', 'h', 't', 'e', 'r'};
  return joinBytes({{0x04, 0x08, '[', 0x06, '[', 0x07, '"', 0x10}, character, {'i', 0x00}});
}

Bytes partyDump(const Bytes& field, bool withGold) {
  return joinBytes({{0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'P', 'a', 'r', 't', 'y', 0x07},
                    withGold ? MONEY_BYTES : Bytes{':', 0x0A, '@', 'c', 'a', 's', 'h', 'i'},
                    field,
                    {':', 0x0B, '@', 's', 't', 'e', 'p', 's', 'i', 0x06}});
}

Bytes firstBytes(const Bytes& bytes, std::size_t count) {
  // Clamps count to the size, so asking for more bytes than there are returns a whole copy, and a
  // count of zero returns an empty one.
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size())));
}

Bytes gameSave(std::initializer_list<Bytes> dumps) {
  Bytes out = joinBytes(dumps);
  // Pads from the number of dumps given up to twelve, three bytes per nil dump. Two dumps get ten
  // more, 30 bytes; twelve or more get none.
  for (std::size_t i = dumps.size(); i < 12; ++i) out.insert(out.end(), {0x04, 0x08, '0'});
  return out;
}

Bytes saveWithField(const Bytes& field, bool withGame, bool withGold) {
  return gameSave({charactersDump(withGame), partyDump(field, withGold)});
}

Bytes systemDumpWithGold() {
  return joinBytes({{0x04, 0x08, 'o', ':', 0x10, 'G', 'a', 'm', 'e', '_', 'S', 'y', 's', 't', 'e', 'm', 0x06},
                    MONEY_BYTES,
                    {0x01, 0x07}});
}

Bytes partyDumpAfterActorGold(const Bytes& field) {
  return joinBytes({{0x04, 0x08, 'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'P', 'a', 'r', 't', 'y', 0x07,
                     ':', 0x0C, '@', 'a', 'c', 't', 'o', 'r', 's', '[', 0x06,
                     'o', ':', 0x0F, 'G', 'a', 'm', 'e', '_', 'A', 'c', 't', 'o', 'r', 0x06},
                    MONEY_BYTES,
                    {0x01, 0x07, ';', 0x08, 'i'},  // symbol 3 is @gold
                    field});
}
