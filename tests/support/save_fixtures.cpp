#include "save_fixtures.h"

Bytes joinBytes(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes saveWithField(const Bytes& field, bool withGame, bool withGold) {
  return joinBytes({{0x04, 0x08, 'o', ':', 0x0B},
                    withGame ? THIEF_BYTES : Bytes{},
                    {'o', ':', 0x0B},
                    withGold ? MONEY_BYTES : Bytes{},
                    field,
                    {0x3A, 0x0A, 's', 't', 'e', 'p', 's', 'i', 0x06}});
}
