#pragma once
// Ruby's Marshal format 4.8, as the game's Ruby writes it, read without
// building the objects: a walk over a file of dumps that tells a visitor of
// every value as it is read, with where it stands. Bounded: nothing is read
// past the end of the file, every length and count is checked against the
// bytes left before it is used, nesting is capped (an explicit stack, no
// recursion), and the time is linear in the file. The format's reference is
// r_object in Ruby's marshal.c: what Ruby's Marshal.load loads is read (a
// negative count of instance variables is none, an older minor version is
// a dump), and what it refuses is damage, as far as the bytes alone decide
// it (a negative length, an encoding's name that is no string, a symbol not
// valid in its encoding, instance variables on a number or a symbol, a
// class name no constant can have, ...). What only the classes decide
// (whether a class of that name exists, a struct's members, a module to
// extend with, what _load makes) is left to them.
#include <cstdint>
#include <functional>

#include "base/bytes.h"

enum class MarshalKind : std::uint8_t {
  Nil,          // '0'
  True,         // 'T'
  False,        // 'F'
  Fixnum,       // 'i'
  Bignum,       // 'l'
  Float,        // 'f'
  String,       // '"'
  Symbol,       // ':' and ';'
  Regexp,       // '/'
  Array,        // '['
  Hash,         // '{' and '}' (with a default value after the pairs)
  Object,       // 'o'
  Struct,       // 'S'
  UserDefined,  // 'u': a class name and the bytes of its _dump
  UserMarshal,  // 'U': a class name and the value of its marshal_dump
  Data,         // 'd': a class name and the value of its _dump_data
  Class,        // 'c'
  Module,       // 'm'
  OldModule,    // 'M'
  ObjectLink,   // '@': a value read before, by its index in the object table
};

// One value as read. Wrappers ('I' instance variables, 'e' extended, 'C'
// user class) belong to the value they wrap: `offset` is at the first of
// them, `end` past the wrapped value's last instance variable.
struct MarshalValue {
  MarshalKind kind = MarshalKind::Nil;
  std::int64_t offset = 0;  // of its first byte
  std::int64_t end = 0;     // just past its last byte; 0 in `enter`
  // Fixnum, and a Bignum that fits in 64 bits signed: its value (`fits`).
  std::int64_t integer = 0;
  bool fits = false;
  // String, Symbol, Regexp: the bytes. Float: its text ("1.5", "inf",
  // "-inf", "nan"). Bignum: the magnitude, little-endian. UserDefined: the
  // _dump bytes. Class, Module, OldModule: the name.
  ByteSpan bytes;
  // Object, Struct, UserDefined, UserMarshal, Data, and a value of a user
  // class ('C'): the class name. Empty otherwise.
  ByteSpan className;
  // Its index in the dump's object table (the order in which Ruby's
  // r_entry registers them: strings, arrays, hashes, objects, structs,
  // floats, bignums, regexps, classes, modules, user values); for an
  // ObjectLink, the index it refers to; -1 for values that are not in the
  // table (nil, true, false, fixnums, symbols).
  std::int32_t object = -1;
  // Array: elements. Hash: pairs. Object: instance variables. Struct:
  // members. Otherwise 0.
  std::int64_t count = 0;
  bool negative = false;  // Bignum: its sign
};

// Where a value stands.
struct MarshalPlace {
  std::int32_t dump = 0;   // 0 for the file's first dump
  std::int32_t depth = 0;  // 0: the dump's top value
  // What holds it: Nil at a dump's top. For a wrapper's instance variables
  // ('I'), the wrapped value's kind; for the value of a UserMarshal or Data,
  // that kind.
  MarshalKind parent = MarshalKind::Nil;
  ByteSpan parentClass;           // the holder's class name, when it has one
  std::int32_t parentObject = -1; // the holder's index in the object table
  // In an Object, a Struct or a wrapper's instance variables: the
  // variable's or member's name ("@gold", "E"). Empty elsewhere.
  ByteSpan name;
  // In an Array: the element's index. In a Hash: the pair's index (the
  // default value of '}' has the index `count`).
  std::int64_t index = 0;
  bool isKey = false;  // in a Hash: the pair's key
};

// What a writer that moves values needs beyond the values: each symbol and
// link as written, and each object as it takes its place in the table.
// Offsets in the file as walked; told in the order read.
enum class MarshalTokenKind : std::uint8_t {
  // A symbol written in full: `at` its ':', or the 'I' before it
  // (`withIvars`), `end` past its bytes. Its encoding's instance variables
  // follow, told as their own tokens, then a SymbolEnd. Wherever a symbol
  // stands: a value, a class or module name ('o', 'S', 'u', 'U', 'd', 'e',
  // 'C'), an instance variable's or member's name, inside a name's own
  // instance variables.
  Symbol,
  // The end of a symbol's encoding instance variables: `at` as its Symbol's,
  // `end` past the last of them.
  SymbolEnd,
  SymbolLink,  // ';': `index` the symbol it names
  ObjectLink,  // '@': `index` the object it names
  // An object takes the next index of the table (`index`): `at` = `end` =
  // where the reader stands then, which is inside the object or at its end
  // ('u' straight in an 'I' after the instance variables; a string that
  // names an encoding inside a name's instance variables too).
  Object,
};

struct MarshalToken {
  MarshalTokenKind kind = MarshalTokenKind::Object;
  bool withIvars = false;     // Symbol: written as 'I' ':'
  std::int32_t index = 0;     // in the dump's symbol or object table
  std::int64_t at = 0;
  std::int64_t end = 0;
  ByteSpan bytes;             // Symbol, SymbolEnd, SymbolLink: the symbol's bytes
};

struct MarshalVisitor {
  // A value that holds others (Array, Hash, Object, Struct, UserMarshal,
  // Data, and a wrapped value before its instance variables) begins: its
  // kind, class, object index and count are known, `end` is not. May be
  // empty.
  std::function<void(const MarshalPlace&, const MarshalValue&)> enter;
  // A value is complete: a holder after all it holds. Every value is told
  // here once, symbols and links included. May be empty.
  std::function<void(const MarshalPlace&, const MarshalValue&)> value;
  // Every symbol, link and object's registration (MarshalToken). May be
  // empty: then nothing is spent on them.
  std::function<void(const MarshalToken&)> token;
};

// How deep values may nest; deeper is an error. Saves nest a few dozen.
// Ruby's Marshal.load recurses on the native stack: Ruby 3.1 on a stack of
// 8 MiB loads about 40,000 nested arrays and 20,000 arrays each in an 'I'
// wrapper, so that 20,000 holders, wrapped or not, are read, and what is
// deeper Ruby cannot load either.
constexpr std::int32_t MARSHAL_MAX_DEPTH = 20000;

struct MarshalWalk {
  std::int32_t dumps = 0;  // dumps read whole
  // Where reading stopped: the end of the last whole dump (the end of the
  // file, or the first place that did not begin with a dump's version).
  std::int64_t end = 0;
  // A dump began but is damaged or cut short: where it went wrong and what
  // (in English, for tests and logs). -1 and nullptr when none.
  std::int64_t errorOffset = -1;
  const char* error = nullptr;
  bool damaged() const { return error != nullptr; }
};

// Reads dumps one after another from the start of `file`. Reading stops at
// the end of the file, or at the first place that does not begin with
// version bytes Ruby reads (04, then a minor version of 8 or less: the game
// writes 04 08): what follows is ignored, whatever it holds. A damaged dump
// stops it too, with the error; the visitor has then been told of what came
// before.
MarshalWalk walkMarshal(ByteSpan file, const MarshalVisitor& visitor);
