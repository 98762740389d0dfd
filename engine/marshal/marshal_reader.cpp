// Ruby's Marshal 4.8 read as a walk (marshal_reader.h). The holders being
// read wait on an explicit stack of frames; each turn of the loop reads the
// next child of the top frame, so nesting costs no native stack. Nothing is
// allocated per value: the frames and the symbol and object tables are
// vectors kept from dump to dump (a frame's storage stays put when it is
// left, and is reused). The tables keep only what Ruby's reading of a link
// depends on: a symbol's bytes, an object's kind.
#include "marshal/marshal_reader.h"

#include <string_view>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "marshal/marshal_encoding.h"
#include "marshal/marshal_integer.h"

namespace {

// How the children of a holder follow one another.
enum class Shape : std::uint8_t {
  Elements,  // Array: values
  Pairs,     // Hash: key, value, key, ... and the default of '}'
  Named,     // Object, Struct, a wrapper's instance variables: a symbol, a value
  Single,    // UserMarshal, Data: one value
  Wrapped,   // 'I' before the value it wraps is read
};

// How Ruby takes the instance variables of a holder (r_ivar, r_symreal):
// "E" and "encoding" give an encoding, "K" marks a Hash of keywords; any
// other name is a plain instance variable.
enum class Ivars : std::uint8_t {
  None,      // not instance variables: elements, pairs, members, one value
  Symbol,    // a symbol's: only an encoding counts, and the last one given
  Text,      // String, Regexp, the bytes of a _dump: may take an encoding
  Table,     // Hash: may take the keywords flag
  Plain,     // Object, Array, Struct: neither
  Unjudged,  // made by its class (_load, marshal_load, _load_data): its affair
  Frozen,    // nil, true, false, numbers, a symbol not read afresh: none at all
};

// The encoding an instance variable gives (sym2encidx): none, or one of
// these. Other: a name not known here, which Ruby may or may not know.
enum class Given : std::uint8_t { Nothing, Binary, Utf8, UsAscii, Other };

// A symbol of the dump's table, in 4 bytes (a hostile dump may define one
// every 3 bytes): where its length is written, read again when a link
// names it, and whether Ruby compares it with "E", "encoding" and "K",
// which it does only while its encoding is US-ASCII (its bytes are ASCII
// and no encoding of its own says otherwise). Offsets fit in 31 bits: a
// file of 2 GiB or more is not read.
struct SymbolEntry {
  std::uint32_t packed = 0;  // offset << 1 | compared
  static SymbolEntry make(std::int64_t at, bool compared) {
    return {static_cast<std::uint32_t>(at) << 1 | (compared ? 1u : 0u)};
  }
  std::int64_t at() const { return static_cast<std::int64_t>(packed >> 1); }
  bool compared() const { return (packed & 1) != 0; }
  void stopComparing() { packed &= ~std::uint32_t{1}; }
};
constexpr std::int64_t MAX_FILE = std::int64_t{1} << 31;

// What a link to an object may need to know of it, in a byte: a dump may
// hold millions of objects.
struct ObjectEntry {
  std::uint8_t kindBits : 5;
  std::uint8_t nameBits : 3;
  MarshalKind kind() const { return static_cast<MarshalKind>(kindBits); }
  EncodingName name() const { return static_cast<EncodingName>(nameBits); }  // as an encoding's name
};
// Every kind (ObjectLink the last) and every name fit their bits.
static_assert(sizeof(ObjectEntry) == 1 && static_cast<int>(MarshalKind::ObjectLink) < 32 &&
              static_cast<int>(EncodingName::Other) < 8);

// What the prefixes before a value say of it.
struct Prefixes {
  ByteSpan userClass;      // the outermost 'C'
  bool hasUserClass = false;
  bool extended = false;   // an 'e'
};

struct Frame {
  MarshalPlace place;  // where the holder stands
  MarshalValue value;  // the holder as known so far
  std::int64_t next = 0;
  std::int64_t total = 0;
  Shape shape = Shape::Elements;
  // 'I' straight around 'u': Ruby registers the user value after the
  // instance variables of its _dump bytes.
  bool registerAtEnd = false;
  // 'I' straight around '/': Ruby makes the regexp after its instance
  // variables (it is unmade until then).
  bool madeAtEnd = false;
  Ivars ivars = Ivars::None;
  // Named: the name of the child being read, where it begins, and whether
  // Ruby compares it with the names it knows.
  ByteSpan key;
  std::int64_t keyAt = 0;
  bool keyCompared = false;
  // Ivars::Symbol: the symbol's entry, and the encoding given last.
  std::size_t symbol = 0;
  Given given = Given::Nothing;
  // Wrapped: the prefixes before the 'I', which belong to the wrapped value.
  Prefixes prefixes;
};

// Names with encodings inside names' encodings: Ruby writes none; this
// many are read, deeper ones are refused as too deep.
constexpr int MAX_NAME_NESTING = 16;

// A value's kind and, should it be given as an encoding's name, what it names.
struct ValueNote {
  MarshalKind kind = MarshalKind::Nil;
  EncodingName name = EncodingName::NotString;
};

// Ruby converts a value to a string for an encoding's name; a value its
// class makes may have a conversion: not judged.
EncodingName nameOf(MarshalKind kind, ByteSpan bytes) {
  switch (kind) {
    case MarshalKind::String: return encodingNamed(bytes);
    case MarshalKind::Object:
    case MarshalKind::UserDefined:
    case MarshalKind::UserMarshal:
    case MarshalKind::Data: return EncodingName::Other;
    default: return EncodingName::NotString;
  }
}

bool is(ByteSpan bytes, std::string_view text) {
  return bytes.size() == text.size() && std::equal(bytes.begin(), bytes.end(), text.begin(),
                                                   [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

// MARSHAL_MAX_DEPTH holders, each in an 'I' wrapper: more frames than that
// only come from wrappers around wrappers.
constexpr std::size_t MAX_FRAMES = 2 * (MARSHAL_MAX_DEPTH + 1);
constexpr std::size_t FEW_FRAMES = 64;

// Whether some constant could have this path, as Ruby's rb_path_to_class
// looks it up for a class or module name: "A", "A::B", "A::" (the empty
// name after a last "::" is none). Each name is a capital letter A to Z,
// then letters, digits and '_': no other name is a constant's (a byte past
// ASCII is none of the game's Ruby's, nor, unless it is text of an
// encoding, today's), so Ruby refuses the dump whatever the game defines.
bool mayNameConstant(ByteSpan path) {
  const std::size_t n = path.size();
  std::size_t i = 0;
  for (;;) {
    if (i == n) return false;  // an empty name: the path's first, or one between two "::"
    if (path[i] < 'A' || path[i] > 'Z') return false;
    for (++i; i < n && path[i] != ':'; ++i) {
      const std::uint8_t c = path[i];
      const bool word = c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!word) return false;
    }
    if (i == n) return true;
    if (n - i < 2 || path[i + 1] != ':') return false;
    i += 2;
    if (i == n) return true;
  }
}

// Ruby 1.8 wrote a float's mantissa bits after its text and a NUL.
ByteSpan floatText(ByteSpan bytes) {
  const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  if (nul == nullptr) return bytes;
  return bytes.first(static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes.data()));
}

class Walker {
 public:
  Walker(ByteSpan file, const MarshalVisitor& visitor)
      : data_(file.data()), size_(static_cast<std::int64_t>(file.size())), visitor_(visitor),
        tellEnter_(static_cast<bool>(visitor.enter)), tellValue_(static_cast<bool>(visitor.value)),
        tellToken_(static_cast<bool>(visitor.token)) {}

  MarshalWalk run() {
    MarshalWalk walk;
    if (size_ >= MAX_FILE) {
      walk.errorOffset = 0;
      walk.error = "a file of 2 GiB or more";
      return walk;
    }
    // Room for as many symbols and objects as the bytes could define (3
    // bytes a symbol, 2 an object at least), taken as used: pages are
    // touched only as entries are, and no growth copies a table.
    symbols_.reserve(static_cast<std::size_t>(size_ / 3 + 1));
    objects_.reserve(static_cast<std::size_t>(size_ / 2 + 1));
    while (walk.dumps < std::numeric_limits<std::int32_t>::max() && dumpBegins()) {
      pos_ += 2;
      if (!readDump(walk.dumps)) {
        walk.errorOffset = errorAt_;
        walk.error = error_;
        return walk;
      }
      ++walk.dumps;
      walk.end = pos_;
    }
    return walk;
  }

 private:
  // Ruby reads format 4 of any minor version up to its own, 8 (older ones
  // with a warning); any other version bytes are no dump of Ruby's.
  bool dumpBegins() const { return size_ - pos_ >= 2 && data_[pos_] == 4 && data_[pos_ + 1] <= 8; }

  // Each dump has its own symbol and object tables.
  bool readDump(std::int32_t dump) {
    top_ = 0;
    symbols_.clear();
    objects_.clear();
    unmade_.clear();
    nameNesting_ = 0;
    MarshalPlace top;
    top.dump = dump;
    if (!readValue(top)) return false;
    while (top_ > 0) {
      if (!step()) return false;
    }
    return true;
  }

  bool fail(std::int64_t at, const char* why) {
    errorAt_ = at;
    error_ = why;
    return false;
  }
  bool cutShort() { return fail(size_, "the file ends inside a value"); }

  bool readByte(std::uint8_t& out) {
    if (pos_ >= size_) return cutShort();
    out = data_[pos_++];
    return true;
  }

  // Ruby's w_long, read by the engine's one decoder of Marshal integers.
  bool readLong(std::int64_t& out) {
    const std::optional<MarshalLong> n = decodeMarshalLong(ByteSpan(data_, static_cast<std::size_t>(size_)), pos_);
    if (!n) return cutShort();
    out = n->value;
    pos_ += n->length;
    return true;
  }

  // A count of items that take at least `each` bytes apiece (and `extra`
  // bytes more), so that a count can never outrun the file.
  bool readCount(std::int64_t& n, std::int64_t each, std::int64_t extra = 0) {
    const std::int64_t at = pos_;
    if (!readLong(n)) return false;
    if (n < 0) return fail(at, "negative count");
    if (n > (size_ - pos_ - extra) / each) return fail(at, "count beyond the end of the file");
    return true;
  }

  // Instance variables: Ruby reads them only for a count above zero, so a
  // negative count is none.
  bool readIvarCount(std::int64_t& n) {
    const std::int64_t at = pos_;
    if (!readLong(n)) return false;
    if (n < 0) n = 0;
    if (n > (size_ - pos_) / 2) return fail(at, "count beyond the end of the file");
    return true;
  }

  bool readBytes(ByteSpan& out) {
    const std::int64_t at = pos_;
    std::int64_t n = 0;
    if (!readLong(n)) return false;
    if (n < 0) return fail(at, "negative length");
    if (n > size_ - pos_) return fail(at, "length beyond the end of the file");
    out = ByteSpan(data_ + pos_, static_cast<std::size_t>(n));
    pos_ += n;
    return true;
  }

  bool registerObject(std::int32_t& index, MarshalKind kind, ByteSpan bytes = {}) {
    if (objects_.size() == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail(pos_, "too many objects");
    }
    index = static_cast<std::int32_t>(objects_.size());
    objects_.push_back({static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(nameOf(kind, bytes))});
    if (tellToken_) tell(MarshalTokenKind::Object, index, pos_, pos_);
    return true;
  }

  void tell(MarshalTokenKind kind, std::int32_t index, std::int64_t at, std::int64_t end, ByteSpan bytes = {},
            bool withIvars = false) {
    MarshalToken t;
    t.kind = kind;
    t.withIvars = withIvars;
    t.index = index;
    t.at = at;
    t.end = end;
    t.bytes = bytes;
    visitor_.token(t);
  }
  const ObjectEntry& object(std::int32_t index) const { return objects_[static_cast<std::size_t>(index)]; }

  // The kind of a value, through a link.
  MarshalKind kindOf(const MarshalValue& v) const {
    return v.kind == MarshalKind::ObjectLink ? object(v.object).kind() : v.kind;
  }
  // A value in the object table, itself or by a link, is known there.
  ValueNote noteOf(const MarshalValue& v) const {
    if (v.object >= 0) return {object(v.object).kind(), object(v.object).name()};
    return {v.kind, EncodingName::NotString};
  }

  // `start`: its ':', or the 'I' before it (`withIvars`).
  bool readSymbol(ByteSpan& out, std::size_t& index, std::int64_t start, bool withIvars) {
    const std::int64_t at = pos_;
    if (!readBytes(out)) return false;
    index = symbols_.size();
    symbols_.push_back(SymbolEntry::make(at, asciiOnly(out)));
    if (tellToken_) tell(MarshalTokenKind::Symbol, static_cast<std::int32_t>(index), start, pos_, out, withIvars);
    return true;
  }
  // A symbol's bytes, read whole once already: they lie inside the file.
  ByteSpan symbolBytes(const SymbolEntry& symbol) {
    const std::int64_t back = pos_;
    pos_ = symbol.at();
    ByteSpan bytes;
    readBytes(bytes);
    pos_ = back;
    return bytes;
  }
  bool readSymbol(ByteSpan& out, std::int64_t start, bool withIvars) {
    std::size_t index = 0;
    return readSymbol(out, index, start, withIvars);
  }
  bool readSymbolLink(std::int64_t at, ByteSpan& out, bool& compared) {
    std::int64_t index = 0;
    if (!readLong(index)) return false;
    if (index < 0 || index >= static_cast<std::int64_t>(symbols_.size())) return fail(at, "symbol link out of range");
    out = symbolBytes(symbols_[static_cast<std::size_t>(index)]);
    compared = symbols_[static_cast<std::size_t>(index)].compared();
    if (tellToken_) tell(MarshalTokenKind::SymbolLink, static_cast<std::int32_t>(index), at, pos_, out);
    return true;
  }
  bool readSymbolLink(std::int64_t at, ByteSpan& out) {
    bool compared = false;
    return readSymbolLink(at, out, compared);
  }
  bool readObjectLink(std::int64_t at, std::int32_t& out) {
    std::int64_t index = 0;
    if (!readLong(index)) return false;
    if (index < 0 || index >= static_cast<std::int64_t>(objects_.size())) return fail(at, "object link out of range");
    out = static_cast<std::int32_t>(index);
    if (std::binary_search(unmade_.begin(), unmade_.end(), out)) return fail(at, "object link to an object not yet made");
    if (tellToken_) tell(MarshalTokenKind::ObjectLink, out, at, pos_);
    return true;
  }

  // The encoding an instance variable named `key` gives with this value, as
  // Ruby's sym2encidx finds it; refused where Ruby cannot take the value as
  // an encoding's name. `at`: where the variable begins.
  bool encodingGiven(ByteSpan key, bool compared, std::int64_t at, const ValueNote& value, Given& given) {
    given = Given::Nothing;
    if (!compared || !maySayEncoding(key)) return true;
    if (is(key, "E")) {
      if (value.kind == MarshalKind::True) given = Given::Utf8;
      if (value.kind == MarshalKind::False) given = Given::UsAscii;
      return true;  // anything else Ruby ignores
    }
    if (!is(key, "encoding")) return true;
    switch (value.name) {
      case EncodingName::NotString: return fail(at, "an encoding's name that is not a string");
      case EncodingName::WithNul: return fail(at, "an encoding's name with a NUL byte");
      case EncodingName::Utf8: given = Given::Utf8; break;
      case EncodingName::UsAscii: given = Given::UsAscii; break;
      case EncodingName::Binary: given = Given::Binary; break;
      case EncodingName::Other: given = Given::Other; break;
    }
    return true;
  }

  // A symbol takes the encoding given last (r_symreal); Ruby refuses one
  // whose bytes are not valid in it. Known only for UTF-8 and US-ASCII.
  bool settleSymbol(std::size_t index, Given given, std::int64_t at) {
    SymbolEntry& symbol = symbols_[index];
    const ByteSpan bytes = symbolBytes(symbol);
    if (given == Given::Utf8 && !validUtf8(bytes)) return fail(at, "a symbol not valid in its encoding");
    if (given == Given::UsAscii && !asciiOnly(bytes)) return fail(at, "a symbol not valid in its encoding");
    if (given == Given::Utf8 || given == Given::Other) symbol.stopComparing();
    return true;
  }

  // "E", "encoding" or "K": most names are none of them, told by the length.
  static bool maySayEncoding(ByteSpan key) { return key.size() == 1 || key.size() == 8; }

  // One instance variable of a holder, its value read (r_ivar).
  bool takeIvar(Frame& f, const MarshalValue& v) {
    if (!f.keyCompared || !maySayEncoding(f.key)) return true;
    Given given = Given::Nothing;
    if (!encodingGiven(f.key, f.keyCompared, f.keyAt, noteOf(v), given)) return false;
    if (f.ivars == Ivars::Symbol) {
      f.given = given;
      return true;
    }
    const bool encoding = given != Given::Nothing && given != Given::Other;
    if (encoding && (f.ivars == Ivars::Table || f.ivars == Ivars::Plain)) {
      return fail(f.keyAt, "an encoding for a value that cannot have one");
    }
    if (f.keyCompared && is(f.key, "K") && (f.ivars == Ivars::Text || f.ivars == Ivars::Plain)) {
      return fail(f.keyAt, "the keywords flag on a value that is not a Hash");
    }
    return true;
  }

  // A symbol where the format wants a name (a class, a module, an instance
  // variable, a member): ':' defines it, ';' links to one defined before,
  // and 'I' ':' defines one with encoding instance variables.
  bool readName(ByteSpan& out, bool& compared) {
    const std::int64_t at = pos_;
    std::uint8_t type = 0;
    if (!readByte(type)) return false;
    if (type == ';') return readSymbolLink(at, out, compared);
    const bool withIvars = type == 'I';
    if (withIvars && !readByte(type)) return false;
    if (type != ':') return fail(pos_ - 1, withIvars ? "expected a symbol after 'I'" : "expected a symbol");
    std::size_t index = 0;
    if (!readSymbol(out, index, at, withIvars)) return false;
    if (withIvars) {
      if (!readNameIvars(index, at)) return false;
      if (tellToken_) tell(MarshalTokenKind::SymbolEnd, static_cast<std::int32_t>(index), at, pos_, out);
    }
    compared = symbols_[index].compared();
    return true;
  }
  bool readName(ByteSpan& out) {
    bool compared = false;
    return readName(out, compared);
  }

  // Ruby writes a name's encoding as "E" and true or false, or "encoding"
  // and the encoding's name (a string, or a link to one written before).
  // These are part of the name, not values of their own: they are read
  // here, not told to the visitor, and hold nothing. `at`: the name's 'I'.
  bool readNameIvars(std::size_t symbol, std::int64_t at) {
    if (++nameNesting_ > MAX_NAME_NESTING) return fail(at, "nested too deep");
    std::int64_t n = 0;
    if (!readIvarCount(n)) return false;
    Given given = Given::Nothing;
    for (; n > 0; --n) {
      const std::int64_t keyAt = pos_;
      ByteSpan key;
      bool compared = false;
      if (!readName(key, compared)) return false;
      const std::int64_t valueAt = pos_;
      std::uint8_t type = 0;
      if (!readByte(type)) return false;
      ValueNote value;
      ByteSpan bytes;
      std::int64_t number = 0;
      std::int32_t index = 0;
      bool ok = true;
      switch (type) {
        case 'i': value.kind = MarshalKind::Fixnum; ok = readLong(number); break;
        case '"':
          ok = readBytes(bytes) && registerObject(index, MarshalKind::String, bytes);
          if (ok) value = {object(index).kind(), object(index).name()};
          break;
        case '@':
          ok = readObjectLink(valueAt, index);
          if (ok) value = {object(index).kind(), object(index).name()};
          break;
        case ':': value.kind = MarshalKind::Symbol; ok = readSymbol(bytes, valueAt, false); break;
        case ';': value.kind = MarshalKind::Symbol; ok = readSymbolLink(valueAt, bytes); break;
        case '0': value.kind = MarshalKind::Nil; break;
        case 'T': value.kind = MarshalKind::True; break;
        case 'F': value.kind = MarshalKind::False; break;
        default: ok = fail(valueAt, "unsupported value in a name's encoding");
      }
      if (!ok || !encodingGiven(key, compared, keyAt, value, given)) return false;
    }
    --nameNesting_;
    return settleSymbol(symbol, given, at);
  }

  // The next child of the top frame, or the frame's end.
  bool step() {
    Frame& f = frames_[top_ - 1];
    if (f.next == f.total) return finish();
    if (f.shape == Shape::Wrapped) {
      // The wrapped value starts where its wrappers do. The place is copied:
      // reading may grow the stack.
      const MarshalPlace same = f.place;
      const Prefixes prefixes = f.prefixes;
      return readValue(same, f.value.offset, &prefixes);
    }
    MarshalPlace p;
    p.dump = f.place.dump;
    p.depth = f.place.depth + 1;
    p.parent = f.value.kind;
    p.parentClass = f.value.className;
    p.parentObject = f.value.object;
    if (f.shape == Shape::Elements) {
      p.index = f.next;
    } else if (f.shape == Shape::Pairs) {
      p.index = f.next / 2;
      p.isKey = f.next % 2 == 0 && f.next < 2 * f.value.count;
    } else if (f.shape == Shape::Named) {
      f.keyAt = pos_;
      if (!readName(p.name, f.keyCompared)) return false;
      f.key = p.name;
    }
    return readValue(p);
  }

  // Leaves the top frame; its storage stays valid until the next push.
  bool finish() {
    Frame& f = frames_[--top_];
    f.value.end = pos_;
    if (f.registerAtEnd && !registerObject(f.value.object, f.value.kind)) return false;
    if (f.madeAtEnd) unmade_.pop_back();
    if (f.ivars == Ivars::Symbol) {
      if (!settleSymbol(f.symbol, f.given, f.value.offset)) return false;
      if (tellToken_) {
        tell(MarshalTokenKind::SymbolEnd, static_cast<std::int32_t>(f.symbol), f.value.offset, pos_,
             symbolBytes(symbols_[f.symbol]));
      }
    }
    return done(f.place, f.value, true);
  }

  // `at`: the holder's type byte.
  bool push(const MarshalPlace& place, const MarshalValue& v, Shape shape, std::int64_t total, std::int64_t at,
            Ivars ivars = Ivars::None, const Prefixes* prefixes = nullptr) {
    if (top_ >= MAX_FRAMES) return fail(at, "nested too deep");
    if (shape != Shape::Wrapped && tellEnter_) visitor_.enter(place, v);
    if (top_ == frames_.size()) {
      // Past the few dozen a save nests, room for the deepest at once:
      // pages are touched only as frames are used, and no growth copies
      // a full stack into a second one.
      if (frames_.size() == FEW_FRAMES) frames_.reserve(MAX_FRAMES);
      frames_.emplace_back();
    }
    Frame& f = frames_[top_++];
    f.place = place;
    f.value = v;
    f.next = 0;
    f.total = total;
    f.shape = shape;
    f.registerAtEnd = false;
    f.madeAtEnd = false;
    f.ivars = ivars;
    f.given = Given::Nothing;
    if (prefixes != nullptr) f.prefixes = *prefixes;
    return true;
  }

  // A value is whole: an 'I' waiting for it takes it over, else the visitor
  // hears of it and its holder counts it.
  bool done(const MarshalPlace& place, const MarshalValue& v, bool entered) {
    if (top_ > 0) {
      Frame& parent = frames_[top_ - 1];
      if (parent.shape == Shape::Named && parent.ivars != Ivars::None && !takeIvar(parent, v)) return false;
      ++parent.next;
      if (parent.shape == Shape::Wrapped) return unwrap(parent, v, entered);
    }
    if (tellValue_) visitor_.value(place, v);
    return true;
  }

  // How Ruby takes the instance variables of the value an 'I' wraps.
  // `entered`: the value was a holder (or itself wrapped).
  Ivars ivarsOf(const Frame& f, const MarshalValue& inner, bool entered) const {
    if (inner.kind == MarshalKind::Symbol) {
      return !entered && lastType_ == ':' ? Ivars::Symbol : Ivars::Frozen;  // r_symreal, else r_ivar on a symbol
    }
    switch (kindOf(inner)) {
      case MarshalKind::String:
      case MarshalKind::Regexp: return Ivars::Text;
      // Straight around 'u' the variables are the _dump bytes'; else the
      // loaded value's.
      case MarshalKind::UserDefined: return f.registerAtEnd ? Ivars::Text : Ivars::Unjudged;
      case MarshalKind::Hash: return Ivars::Table;
      case MarshalKind::Array:
      case MarshalKind::Object:
      case MarshalKind::Struct: return Ivars::Plain;
      case MarshalKind::Nil:
      case MarshalKind::True:
      case MarshalKind::False:
      case MarshalKind::Fixnum:
      case MarshalKind::Bignum:
      case MarshalKind::Float: return Ivars::Frozen;
      default: return Ivars::Unjudged;  // classes, modules, values made by their class
    }
  }

  // The wrapper becomes the value it wraps, from the wrapper's first byte,
  // with the class of a 'C' before the 'I'; its instance variables follow.
  bool unwrap(Frame& f, const MarshalValue& inner, bool entered) {
    const std::int64_t offset = f.value.offset;
    const ByteSpan userClass = f.value.className;
    const Ivars ivars = ivarsOf(f, inner, entered);
    f.value = inner;
    f.value.offset = offset;
    f.value.end = 0;
    if (!userClass.empty()) f.value.className = userClass;
    if (!entered && tellEnter_) visitor_.enter(f.place, f.value);
    f.shape = Shape::Named;
    f.next = 0;
    f.ivars = ivars;
    if (ivars == Ivars::Symbol) f.symbol = symbols_.size() - 1;  // the symbol was read last
    f.given = Given::Nothing;
    const std::int64_t at = pos_;
    if (!readIvarCount(f.total)) return false;
    // Ruby refuses an old-style module in a wrapper, and any instance
    // variable on a value that is frozen or shared.
    if (!entered && inner.kind == MarshalKind::OldModule) return fail(at, "instance variables on a module");
    if (ivars == Ivars::Frozen && f.total > 0) return fail(at, "instance variables on a value that cannot have them");
    return true;
  }

  // The value being read, blank from `offset` on. One for all: a
  // MarshalValue made afresh for each value costs more than its reading.
  MarshalValue& blankValue(std::int64_t offset, ByteSpan className) {
    MarshalValue& v = value_;
    v.kind = MarshalKind::Nil;
    v.offset = offset;
    v.end = 0;
    v.integer = 0;
    v.fits = false;
    v.bytes = {};
    v.className = className;
    v.object = -1;
    v.count = 0;
    v.negative = false;
    return v;
  }

  // Reads a value's wrappers and type byte: a holder becomes a frame, any
  // other value is read whole. For the value an 'I' wraps: the wrapper's
  // offset, and the prefixes before it (a pointer: a small struct passed by
  // value here costs more than all the rest of a value's reading).
  bool readValue(const MarshalPlace& place, std::int64_t offset = -1, const Prefixes* before = nullptr) {
    if (place.depth > MARSHAL_MAX_DEPTH) return fail(pos_, "nested too deep");
    Prefixes prefixes;
    if (before != nullptr) prefixes = *before;
    MarshalValue& v = blankValue(offset >= 0 ? offset : pos_, prefixes.userClass);
    bool prefixed = false;  // an 'e' or 'C' stands between this value and an 'I'
    for (;;) {
      const std::int64_t at = pos_;
      std::uint8_t type = 0;
      if (!readByte(type)) return false;
      if (type == 'e' || type == 'C') {
        // 'e': the module it was extended with, not kept. 'C': the outermost
        // user class names the value.
        ByteSpan name;
        const std::int64_t nameAt = pos_;
        if (!readName(name)) return false;
        if (!mayNameConstant(name)) return fail(nameAt, "a class name no constant can have");
        if (type == 'C' && !prefixes.hasUserClass) {
          prefixes.userClass = name;
          prefixes.hasUserClass = true;
          v.className = name;
        }
        prefixes.extended = prefixes.extended || type == 'e';
        prefixed = true;
        continue;
      }
      if (type == 'I') return push(place, v, Shape::Wrapped, 1, at, Ivars::None, &prefixes);
      // Ruby refuses a user class for what cannot have one: an immediate, a
      // symbol, a plain object, a class.
      if (prefixes.hasUserClass && std::string_view("0TFi:;oc").find(static_cast<char>(type)) != std::string_view::npos) {
        return fail(at, "a user class around a value that cannot have one");
      }
      return readTyped(place, v, type, at, prefixed, prefixes);
    }
  }

  // Names the value's class, unless a 'C' did.
  bool readClass(MarshalValue& v) {
    ByteSpan name;
    const std::int64_t at = pos_;
    if (!readName(name)) return false;
    if (!mayNameConstant(name)) return fail(at, "a class name no constant can have");
    if (v.className.empty()) v.className = name;
    return true;
  }
  // The same for a value registered just before, which Ruby makes once
  // it has its class.
  bool readUnmadeClass(MarshalValue& v) {
    unmade_.push_back(v.object);
    if (!readClass(v)) return false;
    unmade_.pop_back();
    return true;
  }

  bool readTyped(const MarshalPlace& place, MarshalValue& v, std::uint8_t type, std::int64_t at, bool prefixed,
                 const Prefixes& prefixes) {
    std::int64_t n = 0;
    bool ok = true;
    lastType_ = type;
    switch (type) {
      case '[':
        v.kind = MarshalKind::Array;
        if (!registerObject(v.object, v.kind) || !readCount(n, 1)) return false;
        v.count = n;
        return push(place, v, Shape::Elements, n, at);
      case '{':
      case '}': {
        const std::int64_t withDefault = type == '}' ? 1 : 0;
        v.kind = MarshalKind::Hash;
        if (!registerObject(v.object, v.kind) || !readCount(n, 2, withDefault)) return false;
        v.count = n;
        return push(place, v, Shape::Pairs, 2 * n + withDefault, at);
      }
      case 'o':
        // Registered before the class name is read, made after.
        v.kind = MarshalKind::Object;
        if (!registerObject(v.object, v.kind) || !readUnmadeClass(v) || !readIvarCount(n)) return false;
        v.count = n;
        return push(place, v, Shape::Named, n, at, Ivars::Plain);
      case 'S':
        // Registered before the class name is read. No struct has a
        // negative number of members.
        v.kind = MarshalKind::Struct;
        if (!registerObject(v.object, v.kind) || !readUnmadeClass(v) || !readCount(n, 2)) return false;
        v.count = n;
        return push(place, v, Shape::Named, n, at);
      case 'U':
      case 'd':
        // Registered after the class name is read.
        v.kind = type == 'U' ? MarshalKind::UserMarshal : MarshalKind::Data;
        if (!readClass(v) || !registerObject(v.object, v.kind)) return false;
        return push(place, v, Shape::Single, 1, at);
      case 'u':
        v.kind = MarshalKind::UserDefined;
        ok = readClass(v) && readBytes(v.bytes);
        if (ok && !prefixed && top_ > 0 && frames_[top_ - 1].shape == Shape::Wrapped) {
          frames_[top_ - 1].registerAtEnd = true;
        } else {
          ok = ok && registerObject(v.object, v.kind);
        }
        break;
      case '0': v.kind = MarshalKind::Nil; break;
      case 'T': v.kind = MarshalKind::True; break;
      case 'F': v.kind = MarshalKind::False; break;
      case 'i':
        v.kind = MarshalKind::Fixnum;
        ok = v.fits = readLong(v.integer);
        break;
      case 'l': ok = readBignum(v); break;
      case 'f':
        v.kind = MarshalKind::Float;
        ok = readBytes(v.bytes) && registerObject(v.object, v.kind);
        if (ok) v.bytes = floatText(v.bytes);
        break;
      case '"':
        v.kind = MarshalKind::String;
        ok = readBytes(v.bytes) && registerObject(v.object, v.kind, v.bytes);
        break;
      case ':': {
        // Straight in an 'I': the symbol's encoding follows as the wrapper's
        // instance variables, and the 'I' begins it.
        const bool wrapped = !prefixed && top_ > 0 && frames_[top_ - 1].shape == Shape::Wrapped;
        v.kind = MarshalKind::Symbol;
        ok = readSymbol(v.bytes, wrapped ? v.offset : at, wrapped);
        break;
      }
      case ';': v.kind = MarshalKind::Symbol; ok = readSymbolLink(at, v.bytes); break;
      case '/': {
        std::uint8_t options = 0;
        v.kind = MarshalKind::Regexp;
        ok = readBytes(v.bytes) && readByte(options) && registerObject(v.object, v.kind);
        if (ok && !prefixed && top_ > 0 && frames_[top_ - 1].shape == Shape::Wrapped) {
          frames_[top_ - 1].madeAtEnd = true;
          unmade_.push_back(v.object);
        }
        break;
      }
      case 'c':
      case 'm':
      case 'M':
        v.kind = type == 'c' ? MarshalKind::Class : type == 'm' ? MarshalKind::Module : MarshalKind::OldModule;
        ok = readBytes(v.bytes);
        if (ok && !mayNameConstant(v.bytes)) return fail(at + 1, "a class name no constant can have");
        ok = ok && registerObject(v.object, v.kind);
        break;
      case '@':
        v.kind = MarshalKind::ObjectLink;
        ok = readObjectLink(at, v.object);
        // A plain object or a class shared with a user class, as above.
        if (ok && prefixes.hasUserClass &&
            (object(v.object).kind() == MarshalKind::Object || object(v.object).kind() == MarshalKind::Class)) {
          return fail(at, "a user class around a value that cannot have one");
        }
        break;
      default: return fail(at, "unknown type byte");
    }
    if (!ok) return false;
    // Ruby cannot give a number or a symbol a module of its own.
    if (prefixes.extended) {
      const MarshalKind kind = kindOf(v);
      if (kind == MarshalKind::Fixnum || kind == MarshalKind::Bignum || kind == MarshalKind::Float ||
          kind == MarshalKind::Symbol) {
        return fail(at, "an extended value that cannot be extended");
      }
    }
    v.end = pos_;
    return done(place, v, false);
  }

  // A sign byte, a count of 16-bit digits, the magnitude little-endian.
  bool readBignum(MarshalValue& v) {
    std::uint8_t sign = 0;
    std::int64_t digits = 0;
    v.kind = MarshalKind::Bignum;
    if (!readByte(sign) || !readCount(digits, 2)) return false;
    v.bytes = ByteSpan(data_ + pos_, static_cast<std::size_t>(2 * digits));
    pos_ += 2 * digits;
    v.negative = sign == '-';  // as Ruby reads it: any other byte is '+'
    std::size_t used = v.bytes.size();
    while (used > 0 && v.bytes[used - 1] == 0) --used;
    if (used <= 8) {
      std::uint64_t magnitude = 0;
      for (std::size_t i = 0; i < used; ++i) magnitude |= std::uint64_t{v.bytes[i]} << (8 * i);
      const std::uint64_t limit = std::uint64_t{1} << 63;  // -2^63 fits, +2^63 does not
      v.fits = v.negative ? magnitude <= limit : magnitude < limit;
      if (v.fits) v.integer = v.negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    }
    return registerObject(v.object, v.kind);
  }

  const std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t pos_ = 0;
  const MarshalVisitor& visitor_;
  bool tellEnter_;
  bool tellValue_;
  bool tellToken_;
  std::vector<Frame> frames_;  // the first top_ are in use
  std::size_t top_ = 0;
  MarshalValue value_;
  std::vector<SymbolEntry> symbols_;
  std::vector<ObjectEntry> objects_;
  // Objects whose place is taken but which Ruby has not made yet (r_prepare):
  // an object or a struct while its class name is read, a wrapped regexp
  // while its instance variables are; a link to one is refused. They nest,
  // so the latest is last and the indices rise.
  std::vector<std::int32_t> unmade_;
  int nameNesting_ = 0;
  std::uint8_t lastType_ = 0;  // the type byte of the value read last
  std::int64_t errorAt_ = -1;
  const char* error_ = nullptr;
};

}  // namespace

MarshalWalk walkMarshal(ByteSpan file, const MarshalVisitor& visitor) {
  return Walker(file, visitor).run();
}
