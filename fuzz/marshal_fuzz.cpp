// libFuzzer target over the Marshal walk.
//
// Input: a file's bytes. Checked on every input: the walk ends; it stops
// inside the file; a damaged dump is placed within the file, after the
// whole dumps; every value told lies inside the file, after its own first
// byte, no deeper than the cap; every holder entered is told whole once, in
// order, unless the walk stopped inside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "marshal/marshal_reader.h"

namespace {

void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fileSize = static_cast<std::int64_t>(size);
  std::vector<MarshalValue> open;
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& place, const MarshalValue& v) {
    check(v.end == 0, "an entered value has no end yet");
    check(v.offset >= 0 && v.offset < fileSize, "an entered value begins inside the file");
    check(place.depth >= 0 && place.depth <= MARSHAL_MAX_DEPTH, "depth within the cap");
    open.push_back(v);
  };
  visitor.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    check(v.offset >= 0 && v.offset < v.end && v.end <= fileSize, "a value lies inside the file");
    check(place.depth >= 0 && place.depth <= MARSHAL_MAX_DEPTH, "depth within the cap");
    if (!open.empty() && open.back().offset == v.offset && open.back().kind == v.kind) {
      open.pop_back();
    } else {
      for (const MarshalValue& o : open) check(o.offset != v.offset || o.kind != v.kind, "holders close in order");
    }
  };
  const MarshalWalk walk = walkMarshal(ByteSpan(data, size), visitor);
  check(walk.dumps >= 0 && walk.end >= 0 && walk.end <= fileSize, "the walk stops inside the file");
  check(walk.end >= 2 * static_cast<std::int64_t>(walk.dumps), "each whole dump holds its version bytes");
  if (walk.damaged()) {
    check(walk.errorOffset >= walk.end + 2 && walk.errorOffset <= fileSize, "the damage lies after the whole dumps");
  } else {
    check(walk.errorOffset == -1, "no damage, no place of damage");
    check(open.empty(), "every holder is told whole");
  }
  // The same walk without a visitor.
  const MarshalWalk bare = walkMarshal(ByteSpan(data, size), {});
  check(bare.dumps == walk.dumps && bare.end == walk.end && bare.errorOffset == walk.errorOffset,
        "the visitor does not change the walk");
  return 0;
}
