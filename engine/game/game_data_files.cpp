#include "game/game_data_files.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "marshal/marshal_reader.h"
#include "text/utf8_scrub.h"

namespace {

// No game has more of a kind (the editor stops at 999 items, 5000
// switches), nor longer names: a hostile file gets no more memory for them.
constexpr std::size_t MAX_IDS = 10000;
constexpr std::size_t MAX_NAME_BYTES = 256;
constexpr std::size_t MAX_STRINGS_KEPT = 65536;
// The ids of all classes' weapon and armour sets together, links to a set
// read before included: far more than any game's, and a few MB at most.
constexpr std::size_t MAX_SET_IDS = std::size_t{1} << 20;

bool is(ByteSpan bytes, std::string_view text) { return bytesAre(bytes, text); }

std::optional<std::int64_t> integerOf(const MarshalValue& v) {
  if (v.kind == MarshalKind::Fixnum || (v.kind == MarshalKind::Bignum && v.fits)) return v.integer;
  return std::nullopt;
}

std::optional<std::int32_t> int32Of(const MarshalValue& v) {
  const auto i = integerOf(v);
  if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*i);
}

std::string nameText(ByteSpan bytes) { return scrubUtf8(bytes.first(std::min(bytes.size(), MAX_NAME_BYTES))); }

std::int32_t le32(ByteSpan b, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 |
                                   std::uint32_t{b[at + 2]} << 16 | std::uint32_t{b[at + 3]} << 24);
}

// The strings of a dump read so far, by object index, so that a name given
// as a link to one finds it; a bounded few.
struct Strings {
  std::map<std::int32_t, ByteSpan> kept;

  void see(const MarshalValue& v) {
    if (v.kind == MarshalKind::String && v.object >= 0 && kept.size() < MAX_STRINGS_KEPT) kept.emplace(v.object, v.bytes);
  }
  // The name a value gives: a string, or a link to one; none otherwise.
  std::optional<std::string> nameIn(const MarshalValue& v) const {
    if (v.kind == MarshalKind::String) return nameText(v.bytes);
    if (v.kind != MarshalKind::ObjectLink) return std::nullopt;
    const auto found = kept.find(v.object);
    return found != kept.end() ? std::optional(nameText(found->second)) : std::nullopt;
  }
};

// The later value for an id replaces the earlier; no name takes it away.
void setName(NamesById& names, std::int64_t id, const std::optional<std::string>& name) {
  if (!name || name->empty()) {
    names.erase(id);
  } else if (names.size() < MAX_IDS || names.count(id) > 0) {
    names[id] = *name;
  }
}

// Walks the first dump of `file`; true when it is whole and its top value
// is of `kind`. The visitor's calls for other dumps are left out.
bool walkFirstDump(ByteSpan file, MarshalKind kind, const MarshalVisitor& visitor) {
  MarshalKind top = MarshalKind::Nil;
  MarshalVisitor first;
  first.enter = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.dump == 0 && visitor.enter) visitor.enter(place, v);
  };
  first.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.dump != 0) return;
    if (place.depth == 0) top = v.kind;
    if (visitor.value) visitor.value(place, v);
  };
  const MarshalWalk walk = walkMarshal(file, first);
  return !walk.damaged() && walk.dumps > 0 && top == kind;
}

// The integers of the arrays the objects of the top array hold in their
// instance variables, the one being read and a bounded few before it by
// object index, so that a link to one finds it; their ids bounded together
// by MAX_SET_IDS.
struct IntegerArrays {
  std::map<std::int32_t, std::vector<std::int32_t>> kept;
  std::int32_t reading = -1;  // the array being read, and its integers
  std::vector<std::int32_t> current;
  std::size_t ids = 0;

  void begin(const MarshalValue& v) {
    reading = v.object;
    current.clear();
  }
  void see(const MarshalPlace& place, const MarshalValue& v) {
    if (place.parent != MarshalKind::Array || place.parentObject != reading || reading < 0) return;
    const auto id = int32Of(v);
    if (id && ids < MAX_SET_IDS) {
      current.push_back(*id);
      ++ids;
    }
  }
  // The array read is complete: kept for links to it.
  void end(const MarshalValue& v) {
    if (v.kind != MarshalKind::Array || v.object != reading || reading < 0) return;
    if (!current.empty() && kept.size() < MAX_STRINGS_KEPT && ids + current.size() <= MAX_SET_IDS) {
      kept.emplace(reading, current);
      ids += current.size();
    }
    reading = -1;
  }
  // A set's ids (sorted, once each): of the array just read, or of a link
  // to one kept; none for any other value.
  std::vector<std::int32_t> setIn(const MarshalValue& v) {
    std::vector<std::int32_t> set;
    if (v.kind == MarshalKind::Array && v.object == reading && reading >= 0) {
      set = current;
    } else if (const auto found = kept.find(v.object);
               v.kind == MarshalKind::ObjectLink && found != kept.end() && ids + found->second.size() <= MAX_SET_IDS) {
      set = found->second;
      ids += set.size();
    }
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
  }
};

// One object of the top array, as its instance variables are read.
struct Element {
  std::int32_t object = -1;
  std::optional<std::int64_t> id;
  std::optional<std::string> name;
  std::optional<std::int64_t> finalLevel;
  std::optional<GameTable> parameters;
  std::optional<std::int32_t> kind;
  std::vector<std::int32_t> weaponSet, armorSet;
};

Element elementOf(std::int32_t object) {
  Element e;
  e.object = object;
  return e;
}

// [nil, RPG::Xxx, ...]: each object of the top array is told whole.
template <class OnElement>
bool walkObjectArray(ByteSpan file, OnElement onElement) {
  Strings strings;
  IntegerArrays arrays;
  Element element;
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.depth == 1 && v.kind == MarshalKind::Object) element = elementOf(v.object);
    if (place.depth == 2 && place.parent == MarshalKind::Object && place.parentObject == element.object &&
        element.object >= 0 && v.kind == MarshalKind::Array) {
      arrays.begin(v);
    }
  };
  visitor.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    strings.see(v);
    if (place.depth == 3) arrays.see(place, v);
    if (place.depth == 1 && v.kind == MarshalKind::Object && v.object == element.object) {
      onElement(element);
      element = Element{};
    }
    if (place.depth != 2 || place.parent != MarshalKind::Object || place.parentObject != element.object ||
        element.object < 0) {
      return;
    }
    if (is(place.name, "@id")) element.id = integerOf(v);
    if (is(place.name, "@name")) element.name = strings.nameIn(v);
    if (is(place.name, "@final_level")) element.finalLevel = integerOf(v);
    if (is(place.name, "@kind")) element.kind = int32Of(v);
    // Before end(): its own set is the array just read.
    if (is(place.name, "@weapon_set")) element.weaponSet = arrays.setIn(v);
    if (is(place.name, "@armor_set")) element.armorSet = arrays.setIn(v);
    arrays.end(v);
    if (is(place.name, "@parameters")) {
      element.parameters = v.kind == MarshalKind::UserDefined && is(v.className, "Table") ? readTable(v.bytes)
                                                                                          : std::nullopt;
    }
  };
  return walkFirstDump(file, MarshalKind::Array, visitor);
}

}  // namespace

std::optional<NamesById> readObjectNames(ByteSpan file, std::vector<std::int64_t>* ids,
                                         std::map<std::int64_t, std::int32_t>* kinds) {
  NamesById names;
  std::vector<std::int64_t> seen;
  std::map<std::int64_t, std::int32_t> kindById;
  const bool read = walkObjectArray(file, [&](const Element& e) {
    if (!e.id) return;
    setName(names, *e.id, e.name);
    if (ids != nullptr && seen.size() < MAX_IDS) seen.push_back(*e.id);
    if (!e.kind) kindById.erase(*e.id);
    else if (kindById.size() < MAX_IDS || kindById.count(*e.id) > 0) kindById[*e.id] = *e.kind;
  });
  if (!read) return std::nullopt;
  if (kinds != nullptr) *kinds = std::move(kindById);
  if (ids != nullptr) {
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    *ids = std::move(seen);
  }
  return names;
}

std::optional<std::map<std::int64_t, GameActor>> readActors(ByteSpan file) {
  std::map<std::int64_t, GameActor> actors;
  const bool read = walkObjectArray(file, [&](Element& e) {
    if (!e.id || (actors.size() >= MAX_IDS && actors.count(*e.id) == 0)) return;
    actors[*e.id] = GameActor{e.name.value_or(std::string()), e.finalLevel, std::move(e.parameters)};
  });
  return read ? std::optional(std::move(actors)) : std::nullopt;
}

std::optional<std::map<std::int64_t, GameClass>> readClasses(ByteSpan file) {
  std::map<std::int64_t, GameClass> classes;
  const bool read = walkObjectArray(file, [&](Element& e) {
    if (!e.id || (classes.size() >= MAX_IDS && classes.count(*e.id) == 0)) return;
    classes[*e.id] = GameClass{e.name.value_or(std::string()), std::move(e.weaponSet), std::move(e.armorSet)};
  });
  return read ? std::optional(std::move(classes)) : std::nullopt;
}

std::optional<SystemNames> readSystemNames(ByteSpan file) {
  SystemNames names;
  Strings strings;
  std::int32_t switches = -1, variables = -1;  // the arrays' object indices
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.depth != 1 || place.parent != MarshalKind::Object || v.kind != MarshalKind::Array) return;
    if (is(place.name, "@switches")) {
      switches = v.object;
      names.switches.clear();
    }
    if (is(place.name, "@variables")) {
      variables = v.object;
      names.variables.clear();
    }
  };
  visitor.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    strings.see(v);
    // Another @switches that is no array takes the names away.
    if (place.depth == 1 && place.parent == MarshalKind::Object && v.kind != MarshalKind::Array) {
      if (is(place.name, "@switches")) {
        switches = -1;
        names.switches.clear();
      }
      if (is(place.name, "@variables")) {
        variables = -1;
        names.variables.clear();
      }
    }
    if (place.depth != 2 || place.parent != MarshalKind::Array || place.index == 0) return;
    if (place.parentObject == switches && switches >= 0) setName(names.switches, place.index, strings.nameIn(v));
    if (place.parentObject == variables && variables >= 0) setName(names.variables, place.index, strings.nameIn(v));
  };
  return walkFirstDump(file, MarshalKind::Object, visitor) ? std::optional(std::move(names)) : std::nullopt;
}

std::optional<NamesById> readMapNames(ByteSpan file) {
  NamesById names;
  Strings strings;
  std::int64_t pairs = 0;            // of the top Hash; its default value comes after them
  std::optional<std::int64_t> key;   // of the pair being read
  Element info;
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& place, const MarshalValue& v) {
    if (place.depth == 0) pairs = v.count;
    if (place.depth == 1 && !place.isKey && v.kind == MarshalKind::Object) info = elementOf(v.object);
  };
  visitor.value = [&](const MarshalPlace& place, const MarshalValue& v) {
    strings.see(v);
    if (place.depth == 2 && place.parent == MarshalKind::Object && place.parentObject == info.object &&
        info.object >= 0 && is(place.name, "@name")) {
      info.name = strings.nameIn(v);
    }
    if (place.depth != 1 || place.index >= pairs) return;
    if (place.isKey) {
      key = integerOf(v);
      return;
    }
    const bool whole = v.kind == MarshalKind::Object && v.object == info.object;
    if (key) setName(names, *key, whole ? info.name : std::nullopt);
    info = Element{};
  };
  return walkFirstDump(file, MarshalKind::Hash, visitor) ? std::optional(std::move(names)) : std::nullopt;
}

std::optional<GameTable> readTable(ByteSpan dump) {
  constexpr std::size_t HEADER = 20;
  if (dump.size() < HEADER) return std::nullopt;
  GameTable table;
  table.xsize = le32(dump, 4);
  table.ysize = le32(dump, 8);
  table.zsize = le32(dump, 12);
  const std::int32_t count = le32(dump, 16);
  if (table.xsize < 0 || table.ysize < 0 || table.zsize < 0 || count < 0) return std::nullopt;
  if (dump.size() - HEADER != 2 * static_cast<std::uint64_t>(count)) return std::nullopt;
  // Sizes below 2^31 each: xsize * ysize fits in 64 bits, and so does its
  // product with zsize once it is known to be no more than the count.
  const std::int64_t xy = std::int64_t{table.xsize} * table.ysize;
  if (xy > count || xy * table.zsize != count) return std::nullopt;
  table.cells.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < table.cells.size(); ++i) {
    const std::size_t at = HEADER + 2 * i;
    table.cells[i] = static_cast<std::int16_t>(std::uint16_t{dump[at]} | std::uint16_t(dump[at + 1] << 8));
  }
  return table;
}

std::optional<std::int16_t> GameTable::at(std::int32_t x, std::int32_t y, std::int32_t z) const {
  if (x < 0 || y < 0 || z < 0 || x >= xsize || y >= ysize || z >= zsize) return std::nullopt;
  const std::int64_t i = (std::int64_t{z} * ysize + y) * xsize + x;
  return i < static_cast<std::int64_t>(cells.size()) ? std::optional(cells[static_cast<std::size_t>(i)]) : std::nullopt;
}
