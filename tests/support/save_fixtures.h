#pragma once
// Small stand-ins for saves: Marshal-ish filler around the game's signature
// and the party's money with a field of the test's choosing.
#include <initializer_list>

#include "base/bytes.h"

inline const Bytes GOLD_BYTES{'g', 'o', 'l', 'd', 'i'};
// Marshal's definition of the symbol @gold (':', length 5, "@gold") and the
// Fixnum type byte: the money field's header follows.
inline const Bytes MONEY_BYTES{0x3A, 0x0A, '@', 'g', 'o', 'l', 'd', 'i'};
inline const Bytes THIEF_BYTES{'0', '1', '9', '-', 'T', 'h', 'i', 'e', 'f', '0', '4', 'i'};

Bytes joinBytes(std::initializer_list<Bytes> parts);

// Filler, the game signature, filler, ":\x0a@goldi", the field, filler.
Bytes saveWithField(const Bytes& field, bool withGame = true, bool withGold = true);
