#pragma once
// Small saves built by hand in Marshal's format, with the party's money in
// a field of the test's choosing.
#include <initializer_list>

#include "base/bytes.h"

inline const Bytes GOLD_BYTES{'g', 'o', 'l', 'd', 'i'};
// Marshal's definition of the symbol @gold (':', length 5, "@gold") and the
// Fixnum type byte: the money field's header follows.
inline const Bytes MONEY_BYTES{0x3A, 0x0A, '@', 'g', 'o', 'l', 'd', 'i'};
inline const Bytes THIEF_BYTES{'0', '1', '9', '-', 'T', 'h', 'i', 'e', 'f', '0', '4', 'i'};

Bytes joinBytes(std::initializer_list<Bytes> parts);
// The first `count` bytes of `bytes`.
Bytes firstBytes(const Bytes& bytes, std::size_t count);

// The twelve dumps the game's load reads: `dumps` (each one whole dump),
// then nil dumps (04 08 30) for the rest.
Bytes gameSave(std::initializer_list<Bytes> dumps);
// A save of the game, cut down: the characters list [["019-Thief04", 0]]
// (the game's signature; "001-Fighter" without it), then a Game_Party whose
// @gold (or, without it, @cash) is a Fixnum whose header and value bytes are
// `field`, followed by @steps = 1; then nil dumps up to twelve.
Bytes saveWithField(const Bytes& field, bool withGame = true, bool withGold = true);
// Its first two dumps on their own.
Bytes charactersDump(bool withGame = true);
Bytes partyDump(const Bytes& field, bool withGold = true);
// A Game_System dump with an @gold of its own (7).
Bytes systemDumpWithGold();
// A Game_Party whose first actor has an @gold of its own (7), so that the
// party's @gold, after it, is a symbol link; `field` is the party's.
Bytes partyDumpAfterActorGold(const Bytes& field);
