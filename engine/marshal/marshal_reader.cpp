// Ruby's Marshal 4.8 read as a walk (marshal_reader.h). The holders being
// read wait on an explicit stack of frames; each turn of the loop reads the
// next child of the top frame, so nesting costs no native stack. Nothing is
// allocated per value: the frames and the symbol table are vectors kept from
// dump to dump (a frame's storage stays put when it is left, and is reused),
// and the object table is only a count (a link needs no more than an index
// below it).
#include "marshal/marshal_reader.h"

#include <string_view>

#include <cstring>
#include <limits>
#include <vector>

namespace {

// How the children of a holder follow one another.
enum class Shape : std::uint8_t {
  Elements,  // Array: values
  Pairs,     // Hash: key, value, key, ... and the default of '}'
  Named,     // Object, Struct, a wrapper's instance variables: a symbol, a value
  Single,    // UserMarshal, Data: one value
  Wrapped,   // 'I' before the value it wraps is read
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
};

// MARSHAL_MAX_DEPTH holders, each in an 'I' wrapper: more frames than that
// only come from wrappers around wrappers.
constexpr std::size_t MAX_FRAMES = 2 * (MARSHAL_MAX_DEPTH + 1);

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
        tellEnter_(static_cast<bool>(visitor.enter)), tellValue_(static_cast<bool>(visitor.value)) {}

  MarshalWalk run() {
    MarshalWalk walk;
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
  bool dumpBegins() const { return size_ - pos_ >= 2 && data_[pos_] == 4 && data_[pos_ + 1] == 8; }

  // Each dump has its own symbol and object tables.
  bool readDump(std::int32_t dump) {
    top_ = 0;
    symbols_.clear();
    objects_ = 0;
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

  // Ruby's w_long: 0; 5..127 and -128..-5 hold the value moved 5 towards
  // zero; 1..4 and -1..-4 count the little-endian bytes that follow, the
  // bytes above them being zeros or, when negative, ones.
  bool readLong(std::int64_t& out) {
    if (pos_ >= size_) return cutShort();
    const auto c = static_cast<std::int8_t>(data_[pos_++]);
    if (c == 0 || c > 4 || c < -4) {
      out = c == 0 ? 0 : (c > 0 ? c - 5 : c + 5);
      return true;
    }
    const int n = c > 0 ? c : -c;
    if (size_ - pos_ < n) return cutShort();
    std::uint64_t x = c > 0 ? 0 : ~std::uint64_t{0} << (8 * n);
    for (int i = 0; i < n; ++i) x |= std::uint64_t{data_[pos_ + i]} << (8 * i);
    pos_ += n;
    out = static_cast<std::int64_t>(x);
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

  bool registerObject(std::int32_t& index) {
    if (objects_ == std::numeric_limits<std::int32_t>::max()) return fail(pos_, "too many objects");
    index = objects_++;
    return true;
  }

  // A symbol is kept as where its length begins, half a span's size: a
  // hostile dump may define millions.
  bool readSymbol(ByteSpan& out) {
    const std::int64_t at = pos_;
    if (!readBytes(out)) return false;
    symbols_.push_back(at);
    return true;
  }
  bool readSymbolLink(std::int64_t at, ByteSpan& out) {
    std::int64_t index = 0;
    if (!readLong(index)) return false;
    if (index < 0 || index >= static_cast<std::int64_t>(symbols_.size())) return fail(at, "symbol link out of range");
    // Read whole once already: its length and bytes lie inside the file.
    const std::int64_t back = pos_;
    pos_ = symbols_[static_cast<std::size_t>(index)];
    const bool ok = readBytes(out);
    pos_ = back;
    return ok;
  }
  bool readObjectLink(std::int64_t at, std::int32_t& out) {
    std::int64_t index = 0;
    if (!readLong(index)) return false;
    if (index < 0 || index >= objects_) return fail(at, "object link out of range");
    out = static_cast<std::int32_t>(index);
    return true;
  }

  // A symbol where the format wants a name (a class, a module, an instance
  // variable, a member): ':' defines it, ';' links to one defined before,
  // and 'I' ':' defines one with encoding instance variables.
  bool readName(ByteSpan& out, bool plainOnly = false) {
    const std::int64_t at = pos_;
    std::uint8_t type = 0;
    if (!readByte(type)) return false;
    if (type == ':') return readSymbol(out);
    if (type == ';') return readSymbolLink(at, out);
    if (type != 'I' || plainOnly) return fail(at, "expected a symbol");
    if (!readByte(type)) return false;
    if (type != ':') return fail(pos_ - 1, "expected a symbol after 'I'");
    return readSymbol(out) && readNameIvars();
  }

  // Ruby writes a name's encoding as "E" and true or false, or "encoding"
  // and the encoding's name (a string, or a link to one written before).
  // These are part of the name, not values of their own: they are read
  // here, not told to the visitor, and hold nothing.
  bool readNameIvars() {
    std::int64_t n = 0;
    if (!readCount(n, 2)) return false;
    for (; n > 0; --n) {
      ByteSpan name;
      if (!readName(name, true)) return false;
      const std::int64_t at = pos_;
      std::uint8_t type = 0;
      std::int64_t number = 0;
      std::int32_t object = 0;
      if (!readByte(type)) return false;
      bool ok = true;
      if (type == 'i') ok = readLong(number);
      else if (type == '"') ok = readBytes(name) && registerObject(object);
      else if (type == '@') ok = readObjectLink(at, object);
      else if (type == ':') ok = readSymbol(name);
      else if (type == ';') ok = readSymbolLink(at, name);
      else if (type != '0' && type != 'T' && type != 'F') ok = fail(at, "unsupported value in a name's encoding");
      if (!ok) return false;
    }
    return true;
  }

  // The next child of the top frame, or the frame's end.
  bool step() {
    Frame& f = frames_[top_ - 1];
    if (f.next == f.total) return finish();
    if (f.shape == Shape::Wrapped) {
      // The wrapped value starts where its wrappers do. The place is copied:
      // reading may grow the stack.
      const MarshalPlace same = f.place;
      return readValue(same, f.value.offset, f.value.className);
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
    } else if (f.shape == Shape::Named && !readName(p.name)) {
      return false;
    }
    return readValue(p);
  }

  // Leaves the top frame; its storage stays valid until the next push.
  bool finish() {
    Frame& f = frames_[--top_];
    f.value.end = pos_;
    if (f.registerAtEnd && !registerObject(f.value.object)) return false;
    return done(f.place, f.value, true);
  }

  // `at`: the holder's type byte.
  bool push(const MarshalPlace& place, const MarshalValue& v, Shape shape, std::int64_t total, std::int64_t at) {
    if (top_ >= MAX_FRAMES) return fail(at, "nested too deep");
    if (shape != Shape::Wrapped && tellEnter_) visitor_.enter(place, v);
    if (top_ == frames_.size()) frames_.emplace_back();
    Frame& f = frames_[top_++];
    f.place = place;
    f.value = v;
    f.next = 0;
    f.total = total;
    f.shape = shape;
    f.registerAtEnd = false;
    return true;
  }

  // A value is whole: an 'I' waiting for it takes it over, else the visitor
  // hears of it and its holder counts it.
  bool done(const MarshalPlace& place, const MarshalValue& v, bool entered) {
    if (top_ > 0) {
      Frame& parent = frames_[top_ - 1];
      ++parent.next;
      if (parent.shape == Shape::Wrapped) return unwrap(parent, v, entered);
    }
    if (tellValue_) visitor_.value(place, v);
    return true;
  }

  // The wrapper becomes the value it wraps, from the wrapper's first byte,
  // with the class of a 'C' before the 'I'; its instance variables follow.
  bool unwrap(Frame& f, const MarshalValue& inner, bool entered) {
    const std::int64_t offset = f.value.offset;
    const ByteSpan userClass = f.value.className;
    f.value = inner;
    f.value.offset = offset;
    f.value.end = 0;
    if (!userClass.empty()) f.value.className = userClass;
    if (!entered && tellEnter_) visitor_.enter(f.place, f.value);
    f.shape = Shape::Named;
    f.next = 0;
    return readCount(f.total, 2);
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
  // offset, and the user class of a 'C' before it.
  bool readValue(const MarshalPlace& place, std::int64_t offset = -1, ByteSpan className = {}) {
    if (place.depth > MARSHAL_MAX_DEPTH) return fail(pos_, "nested too deep");
    MarshalValue& v = blankValue(offset >= 0 ? offset : pos_, className);
    bool prefixed = false;   // an 'e' or 'C' stands between this value and an 'I'
    bool userClass = false;  // a 'C' does
    for (;;) {
      const std::int64_t at = pos_;
      std::uint8_t type = 0;
      if (!readByte(type)) return false;
      if (type == 'e' || type == 'C') {
        // 'e': the module it was extended with, not kept. 'C': the outermost
        // user class names the value.
        ByteSpan name;
        if (!readName(name)) return false;
        if (type == 'C' && v.className.empty()) v.className = name;
        userClass = userClass || type == 'C';
        prefixed = true;
        continue;
      }
      if (type == 'I') return push(place, v, Shape::Wrapped, 1, at);
      // Ruby refuses a user class for what cannot have one: an immediate, a
      // symbol, a plain object, a class.
      if (userClass && std::string_view("0TFi:;oc").find(static_cast<char>(type)) != std::string_view::npos) {
        return fail(at, "a user class around a value that cannot have one");
      }
      return readTyped(place, v, type, at, prefixed);
    }
  }

  // Names the value's class, unless a 'C' did.
  bool readClass(MarshalValue& v) {
    ByteSpan name;
    if (!readName(name)) return false;
    if (v.className.empty()) v.className = name;
    return true;
  }

  bool readTyped(const MarshalPlace& place, MarshalValue& v, std::uint8_t type, std::int64_t at, bool prefixed) {
    std::int64_t n = 0;
    bool ok = true;
    switch (type) {
      case '[':
        v.kind = MarshalKind::Array;
        if (!registerObject(v.object) || !readCount(n, 1)) return false;
        v.count = n;
        return push(place, v, Shape::Elements, n, at);
      case '{':
      case '}': {
        const std::int64_t withDefault = type == '}' ? 1 : 0;
        v.kind = MarshalKind::Hash;
        if (!registerObject(v.object) || !readCount(n, 2, withDefault)) return false;
        v.count = n;
        return push(place, v, Shape::Pairs, 2 * n + withDefault, at);
      }
      case 'o':
      case 'S':
        // Registered before the class name is read.
        v.kind = type == 'o' ? MarshalKind::Object : MarshalKind::Struct;
        if (!registerObject(v.object) || !readClass(v) || !readCount(n, 2)) return false;
        v.count = n;
        return push(place, v, Shape::Named, n, at);
      case 'U':
      case 'd':
        // Registered after the class name is read.
        v.kind = type == 'U' ? MarshalKind::UserMarshal : MarshalKind::Data;
        if (!readClass(v) || !registerObject(v.object)) return false;
        return push(place, v, Shape::Single, 1, at);
      case 'u':
        v.kind = MarshalKind::UserDefined;
        ok = readClass(v) && readBytes(v.bytes);
        if (ok && !prefixed && top_ > 0 && frames_[top_ - 1].shape == Shape::Wrapped) {
          frames_[top_ - 1].registerAtEnd = true;
        } else {
          ok = ok && registerObject(v.object);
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
        ok = readBytes(v.bytes) && registerObject(v.object);
        if (ok) v.bytes = floatText(v.bytes);
        break;
      case '"': v.kind = MarshalKind::String; ok = readBytes(v.bytes) && registerObject(v.object); break;
      case ':': v.kind = MarshalKind::Symbol; ok = readSymbol(v.bytes); break;
      case ';': v.kind = MarshalKind::Symbol; ok = readSymbolLink(at, v.bytes); break;
      case '/': {
        std::uint8_t options = 0;
        v.kind = MarshalKind::Regexp;
        ok = readBytes(v.bytes) && readByte(options) && registerObject(v.object);
        break;
      }
      case 'c': v.kind = MarshalKind::Class; ok = readBytes(v.bytes) && registerObject(v.object); break;
      case 'm': v.kind = MarshalKind::Module; ok = readBytes(v.bytes) && registerObject(v.object); break;
      case 'M': v.kind = MarshalKind::OldModule; ok = readBytes(v.bytes) && registerObject(v.object); break;
      case '@': v.kind = MarshalKind::ObjectLink; ok = readObjectLink(at, v.object); break;
      default: return fail(at, "unknown type byte");
    }
    if (!ok) return false;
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
    return registerObject(v.object);
  }

  const std::uint8_t* data_;
  std::int64_t size_;
  std::int64_t pos_ = 0;
  const MarshalVisitor& visitor_;
  bool tellEnter_;
  bool tellValue_;
  std::vector<Frame> frames_;  // the first top_ are in use
  std::size_t top_ = 0;
  MarshalValue value_;
  std::vector<std::int64_t> symbols_;  // where each symbol's length begins
  std::int32_t objects_ = 0;  // the object table's size
  std::int64_t errorAt_ = -1;
  const char* error_ = nullptr;
};

}  // namespace

MarshalWalk walkMarshal(ByteSpan file, const MarshalVisitor& visitor) {
  return Walker(file, visitor).run();
}
