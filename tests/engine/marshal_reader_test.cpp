// The Marshal walk: against dumps Ruby wrote (tests/fixtures/make_saves.rb)
// and against damaged ones built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "marshal/marshal_integer.h"
#include "marshal/marshal_reader.h"
#include "test_files.h"

namespace {

using K = MarshalKind;

// Bytes from a literal, NULs included.
template <std::size_t N>
Bytes B(const char (&s)[N]) {
  // N counts the literal's closing NUL, so dropping one byte keeps every NUL written inside the
  // literal and only loses the terminator. For example, B("\x04\x08") gives two bytes.
  return Bytes(s, s + N - 1);
}

// Takes the left side by value and appends the right side to it, so neither argument changes. This
// lets cases be built as version + body, or good + second dump.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A count of zero or less gives no bytes. For example, repeat(B("[\x06"), 3) gives six bytes,
// three one-element array openers in a row, which is how the nesting cases are built.
Bytes repeat(const Bytes& part, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Copies the bytes as they are, with no check of any encoding, so values such as \xC3\xA9 or
// \x82\xA0 compare equal to the expected literals byte for byte.
std::string text(ByteSpan bytes) { return std::string(bytes.begin(), bytes.end()); }

// The name is looked up by the kind's integer value, so these twenty names are listed in the order
// that lookup relies on.
const char* kindName(K kind) {
  static const char* const NAMES[] = {"Nil",    "True",  "False",  "Fixnum",      "Bignum",      "Float",
                                      "String", "Symbol", "Regexp", "Array",       "Hash",        "Object",
                                      "Struct", "UserDefined", "UserMarshal", "Data", "Class", "Module",
                                      "OldModule", "ObjectLink"};
  return NAMES[static_cast<int>(kind)];
}

// Printable bytes as they are, others as \xHH.
std::string shown(ByteSpan bytes) {
  // A byte in 0x20..0x7E is kept as its character, and any other byte becomes \xhh in lowercase.
  // For example, 0xC3 becomes \xc3, which is how the expected lines in WhatTheVisitorHears spell
  // non-ASCII names.
  std::string out;
  for (const std::uint8_t b : bytes) {
    // Five chars hold the backslash, the x, two hex digits and snprintf's closing NUL.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    out += b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : std::string(hex);
  }
  return out;
}

// One visitor call in a line: "+" for enter, the kind, "#object", "@offset-end",
// the class, 'bytes', =integer, nCount, dDepth, then where it stands.
std::string describe(bool entering, const MarshalPlace& p, const MarshalValue& v) {
  // An enter call is made before the value is read through, so only value calls print the "-end"
  // part. For example, a hash shows "+Hash#0 @2 n1 d0" on entering and "Hash#0 @2-10 n1 d0" once
  // it is done.
  std::string out = std::string(entering ? "+" : "") + kindName(v.kind);
  // Values with no object number, that is object below zero, print no "#". Fixnums, symbols and
  // nil are shown this way.
  if (v.object >= 0) out += "#" + std::to_string(v.object);
  out += " @" + std::to_string(v.offset);
  if (!entering) out += "-" + std::to_string(v.end);
  if (!v.className.empty()) out += " " + text(v.className);
  if (!v.bytes.empty()) out += " '" + shown(v.bytes) + "'";
  // Only a Fixnum prints its integer. Bignum values are checked through the fields in
  // EveryTypeAsRubyWroteIt instead.
  if (v.kind == K::Fixnum) out += " =" + std::to_string(v.integer);
  // A zero count prints nothing, so an empty array or a plain string has no "n" part.
  if (v.count != 0) out += " n" + std::to_string(v.count);
  out += " d" + std::to_string(p.depth);
  // A top-level value has no holder, so its line ends after the depth.
  if (p.depth == 0) return out;
  out += std::string(" in ") + kindName(p.parent);
  if (p.parentObject >= 0) out += "#" + std::to_string(p.parentObject);
  // A named place (an instance variable, a struct member or an encoding) prints ".name". Otherwise
  // its index is shown, with " key" for a hash key. For example, the first pair of a hash gives
  // "[0 key]" and then "[0]".
  if (!p.name.empty()) return out + " ." + shown(p.name);
  return out + " [" + std::to_string(p.index) + (p.isKey ? " key]" : "]");
}

// Keeps the walk's result, one text line per call for exact comparison, and the place and value of
// each value call only, not of enter calls.
struct Recorded {
  MarshalWalk walk;
  std::vector<std::string> lines;
  std::vector<std::pair<MarshalPlace, MarshalValue>> values;
};

// Walks the bytes, recording every call, and checks what holds for any
// walk: values inside the file, not deeper than the cap, each holder's
// value told after its enter (same kind, same offset), holders closed in
// order.
Recorded record(ByteSpan bytes) {
  // The open vector is a stack of holders that were entered but not yet told as values.
  Recorded r;
  std::vector<MarshalValue> open;
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& p, const MarshalValue& v) {
    r.lines.push_back(describe(true, p, v));
    // An entered value has not been read through yet, so its end must still be zero.
    EXPECT_EQ(v.end, 0);
    open.push_back(v);
  };
  visitor.value = [&](const MarshalPlace& p, const MarshalValue& v) {
    r.lines.push_back(describe(false, p, v));
    r.values.emplace_back(p, v);
    // Every finished value spans at least one byte and ends inside the input.
    EXPECT_LT(v.offset, v.end);
    EXPECT_LE(v.end, static_cast<std::int64_t>(bytes.size()));
    EXPECT_LE(p.depth, MARSHAL_MAX_DEPTH);
    // A holder's closing value has the same offset and kind as its enter, so only that pops the
    // stack. A child never starts at its holder's offset, because the holder's type byte comes
    // first.
    if (!open.empty() && open.back().offset == v.offset && open.back().kind == v.kind) open.pop_back();
  };
  r.walk = walkMarshal(bytes, visitor);
  // A damaged walk can stop with holders still open, so the stack is only required to be empty
  // after a whole walk.
  if (!r.walk.damaged()) {
    EXPECT_TRUE(open.empty());
  }
  EXPECT_LE(r.walk.end, static_cast<std::int64_t>(bytes.size()));
  return r;
}

// ---- Dumps Ruby wrote ------------------------------------------------------

struct TopCase {
  K kind;
  std::string bytes = {};
  std::string className = {};
  std::int64_t integer = 0;
  bool fits = false;
  bool negative = false;
  std::int64_t count = 0;
};

// Marshal's integers in both forms: Ruby's own (its Marshal.dump of the
// value) and the counted form the money box writes, which Ruby loads as
// the same value. Each encodes as shown and decodes back whole.
TEST(MarshalInteger, BothFormsAsRubyReadsThem) {
  // For each value, the shortest form is checked against Ruby's Marshal.dump, and the counted form
  // always leads with a byte count. For example, 5 is the single byte 0x0A (5 + 5) in the shortest
  // form and 01 05 in the counted form. From 123 up, and from -124 down, the two forms are the
  // same.
  const struct { std::int64_t value; Bytes shortest, counted; } cases[] = {
      {0, {0x00}, {0x01, 0x00}},
      {2, {0x07}, {0x01, 0x02}},
      {5, {0x0A}, {0x01, 0x05}},
      {122, {0x7F}, {0x01, 0x7A}},
      {123, {0x01, 0x7B}, {0x01, 0x7B}},
      {200, {0x01, 0xC8}, {0x01, 0xC8}},
      {255, {0x01, 0xFF}, {0x01, 0xFF}},
      {256, {0x02, 0x00, 0x01}, {0x02, 0x00, 0x01}},
      {300, {0x02, 0x2C, 0x01}, {0x02, 0x2C, 0x01}},
      {1000, {0x02, 0xE8, 0x03}, {0x02, 0xE8, 0x03}},
      {40000, {0x02, 0x40, 0x9C}, {0x02, 0x40, 0x9C}},
      {70000, {0x03, 0x70, 0x11, 0x01}, {0x03, 0x70, 0x11, 0x01}},
      {99999999, {0x04, 0xFF, 0xE0, 0xF5, 0x05}, {0x04, 0xFF, 0xE0, 0xF5, 0x05}},
      {(1 << 30) - 1, {0x04, 0xFF, 0xFF, 0xFF, 0x3F}, {0x04, 0xFF, 0xFF, 0xFF, 0x3F}},
      {-1, {0xFA}, {0xFF, 0xFF}},
      {-123, {0x80}, {0xFF, 0x85}},
      {-124, {0xFF, 0x84}, {0xFF, 0x84}},
      {-257, {0xFE, 0xFF, 0xFE}, {0xFE, 0xFF, 0xFE}},
      {-(1 << 30), {0xFC, 0x00, 0x00, 0x00, 0xC0}, {0xFC, 0x00, 0x00, 0x00, 0xC0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The default form is the shortest one, and Counted has to be asked for.
    EXPECT_EQ(encodeMarshalLong(c.value), c.shortest);
    EXPECT_EQ(encodeMarshalLong(c.value, MarshalLongForm::Counted), c.counted);
    for (const Bytes& form : {c.shortest, c.counted}) {
      // An 'i' type byte is placed in front and decoding starts at offset 1, so the length read
      // back covers the integer's bytes alone, for example 2 for 01 05.
      const std::optional<MarshalLong> read = decodeMarshalLong(Bytes{'i'} + form, 1);
      ASSERT_TRUE(read);
      EXPECT_EQ(read->value, c.value);
      EXPECT_EQ(read->length, static_cast<std::int64_t>(form.size()));
    }
  }
  // A count whose bytes the file does not hold is no integer.
  EXPECT_FALSE(decodeMarshalLong(Bytes{0x02, 0xE8}, 0));
  EXPECT_FALSE(decodeMarshalLong(Bytes{}, 0));
}

TEST(MarshalReader, EveryTypeAsRubyWroteIt) {
  const TopCase cases[] = {
      {K::Nil, ""}, {K::True, ""}, {K::False, ""},
      {K::Fixnum, "", "", 0, true}, {K::Fixnum, "", "", 122, true}, {K::Fixnum, "", "", -123, true},
      {K::Fixnum, "", "", 123, true}, {K::Fixnum, "", "", -124, true},
      {K::Fixnum, "", "", (1 << 30) - 1, true}, {K::Fixnum, "", "", -(1 << 30), true},
      {K::Bignum, std::string("\0\0\0\x40", 4), "", 1 << 30, true},
      {K::Bignum, std::string("\0\0\0\0\0\0\0\0\x01\0", 10), "", 0, false},
      {K::Bignum, std::string("\0\0\0\0\0\0\0\x80", 8), "", INT64_MIN, true, true},
      {K::Bignum, std::string("\0\0\0\0\0\0\0\x80", 8), "", 0, false},
      {K::Bignum, std::string("\0\0\0\0\0\0\0\0\x40\0", 10), "", 0, false, true},
      {K::Float, "1.5"}, {K::Float, "-0"}, {K::Float, "inf"}, {K::Float, "-inf"}, {K::Float, "nan"},
      {K::String, "bytes"}, {K::String, "\xC3\xA9"}, {K::String, "\x82\xA0"},
      {K::Symbol, "sym"}, {K::Symbol, "\xC3\xA9"}, {K::Array, "", "", 0, false, false, 2},
      {K::Regexp, "a.b"}, {K::Array, "", "", 0, false, false, 2}, {K::Hash, "", "", 0, false, false, 1},
      {K::Hash, "", "", 0, false, false, 1}, {K::Struct, "", "Point", 0, false, false, 2},
      {K::Object, "", "Game_Party", 0, false, false, 3}, {K::Object, "", "SaveObject", 0, false, false, 1},
      {K::String, "t", "TaggedString"}, {K::Array, "", "TaggedArray", 0, false, false, 1},
      {K::Hash, "", "TaggedHash", 0, false, false, 1},
      {K::UserDefined, std::string("\3\0\0\0\2\0\0\0\1\0\0\0\1\0\0\0\2\0\0\0\x80\x01\x87\x01", 24), "Table"},
      {K::UserMarshal, "", "Wallet"}, {K::Class, "String"}, {K::Module, "Kernel"},
      {K::Array, "", "", 0, false, false, 2}, {K::Array, "", "", 0, false, false, 1},
      {K::Object, "", "SaveObject", 0, false, false, 1}, {K::OldModule, "Kernel"},
  };
  // The fixture holds one top-level value per dump, listed in the same order as the cases above.
  const Bytes file = readFile(saveFixture("every_type.rxdata"));
  const Recorded r = record(file);
  ASSERT_FALSE(r.walk.damaged()) << r.walk.error << " at " << r.walk.errorOffset;
  ASSERT_EQ(r.walk.dumps, static_cast<std::int32_t>(std::size(cases)));
  EXPECT_EQ(r.walk.end, static_cast<std::int64_t>(file.size()));

  // This tracks where the current dump starts. Each dump opens with two version bytes, so its top
  // value starts at dumpStart + 2, and the next dump starts at this value's end.
  std::int64_t dumpStart = 0;
  std::size_t i = 0;
  for (const auto& [place, v] : r.values) {
    // Only top-level values stand for a dump. Values nested inside them are skipped.
    if (place.depth != 0) continue;
    ASSERT_LT(i, std::size(cases));
    const TopCase& c = cases[i];
    SCOPED_TRACE("dump " + std::to_string(i) + ": " + describe(false, place, v));
    EXPECT_EQ(place.dump, static_cast<std::int32_t>(i));
    EXPECT_EQ(v.offset, dumpStart + 2);  // right after 04 08
    EXPECT_EQ(v.kind, c.kind);
    EXPECT_EQ(text(v.bytes), c.bytes);
    EXPECT_EQ(text(v.className), c.className);
    EXPECT_EQ(v.integer, c.integer);
    EXPECT_EQ(v.fits, c.fits);
    EXPECT_EQ(v.negative, c.negative);
    EXPECT_EQ(v.count, c.count);
    // Nil, true, false, fixnums and symbols take no object number. Every other top value is object
    // 0, because each dump counts its objects afresh.
    const bool inTable = !(c.kind == K::Nil || c.kind == K::True || c.kind == K::False ||
                           c.kind == K::Fixnum || c.kind == K::Symbol);
    EXPECT_EQ(v.object, inTable ? 0 : -1);
    dumpStart = v.end;
    ++i;
  }
  EXPECT_EQ(i, std::size(cases));
}

// shared_links.rxdata is one Array of pairs [x, x]: Ruby wrote each second
// x as a link to the first, counting objects its own way (encoding names,
// a _dump value registered after its instance variables): the links land
// on the first x only if the walk counts the same way.
TEST(MarshalReader, LinksLandWhereRubyPutThem) {
  const Bytes file = readFile(saveFixture("shared_links.rxdata"));
  const Recorded r = record(file);
  ASSERT_FALSE(r.walk.damaged()) << r.walk.error << " at " << r.walk.errorOffset;
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> second;
  for (const auto& [place, v] : r.values) {
    // Depth 0 is the outer Array and depth 1 is each pair, so depth 2 is each x, with index 0 the
    // first x and index 1 the second.
    if (place.depth != 2) continue;
    if (place.index == 0) {
      EXPECT_NE(v.kind, K::ObjectLink);
      first.push_back(v.object);
    } else {
      EXPECT_EQ(v.kind, K::ObjectLink);
      second.push_back(v.object);
    }
  }
  // The fixture holds 15 pairs. Equal vectors mean every link resolved to the object number of the
  // first x in its own pair.
  EXPECT_EQ(first.size(), 15u);
  EXPECT_EQ(first, second);
}

TEST(MarshalReader, PartyGoldInSavesRubyWrote) {
  const std::int64_t golds[] = {0, 1, 117, 122, 123, 300, 70000, 99999999};
  // The symbol @gold written in full, followed by the Fixnum type byte 'i', so the gold value
  // begins at that 'i', the key's last byte.
  const Bytes key = B(":\x0a@goldi");
  for (const std::int64_t gold : golds) {
    SCOPED_TRACE(gold);
    const Bytes file = readFile(saveFixture("gold_" + std::to_string(gold) + ".rxdata"));
    const Recorded r = record(file);
    ASSERT_FALSE(r.walk.damaged()) << r.walk.error << " at " << r.walk.errorOffset;
    // Each of these saves holds twelve dumps, and the party's @gold is in dump 8.
    EXPECT_EQ(r.walk.dumps, 12);
    EXPECT_EQ(r.walk.end, static_cast<std::int64_t>(file.size()));
    // This finds the first place the key's bytes appear. The value's offset is then checked
    // against the last byte of that match.
    const auto keyAt = std::search(file.begin(), file.end(), key.begin(), key.end()) - file.begin();
    int found = 0;
    for (const auto& [place, v] : r.values) {
      // Only @gold inside a Game_Party counts, and exactly one such value must be found.
      if (text(place.name) != "@gold" || text(place.parentClass) != "Game_Party") continue;
      ++found;
      EXPECT_EQ(v.kind, K::Fixnum);
      EXPECT_EQ(v.integer, gold);
      EXPECT_EQ(v.offset, keyAt + static_cast<std::int64_t>(key.size()) - 1);  // the 'i'
      EXPECT_EQ(place.depth, 1);
      EXPECT_EQ(place.dump, 8);
      EXPECT_EQ(place.parent, K::Object);
    }
    EXPECT_EQ(found, 1);
    // No visitor at all: the same walk.
    const MarshalWalk bare = walkMarshal(file, {});
    EXPECT_EQ(bare.dumps, 12);
    EXPECT_EQ(bare.end, r.walk.end);
  }
}

// ---- What the visitor hears -------------------------------------------------

struct EventCase {
  // The lines are the exact describe() output of every enter and value call, in the order they are
  // made.
  const char* what;
  Bytes bytes;
  std::vector<std::string> lines;
};

TEST(MarshalReader, WhatTheVisitorHears) {
  const EventCase cases[] = {
      {"string with its encoding", B("\x04\x08I\"\x06x\x06:\x06" "ET"),
       {"+String#0 @2 'x' d0", "True @10-11 d1 in String#0 .E", "String#0 @2-11 'x' d0"}},
      {"hash with a default", B("\x04\x08}\x06i\x06i\x07i\x0a"),
       {"+Hash#0 @2 n1 d0", "Fixnum @4-6 =1 d1 in Hash#0 [0 key]", "Fixnum @6-8 =2 d1 in Hash#0 [0]",
        "Fixnum @8-10 =5 d1 in Hash#0 [1]", "Hash#0 @2-10 n1 d0"}},
      {"array with an ivar", B("\x04\x08I[\x06i\x06\x06:\x07@zi\x07"),
       {"+Array#0 @2 n1 d0", "Fixnum @5-7 =1 d1 in Array#0 [0]", "Fixnum @12-14 =2 d1 in Array#0 .@z",
        "Array#0 @2-14 n1 d0"}},
      {"extended object", B("\x04\x08" "e:\x0bTaggedo:\x0fSaveObject\x06:\x07@ai\x06"),
       {"+Object#0 @2 SaveObject n1 d0", "Fixnum @29-31 =1 d1 in Object#0 .@a", "Object#0 @2-31 SaveObject n1 d0"}},
      {"extended string with its encoding", B("\x04\x08Ie:\x06M\"\x06s\x06:\x06" "ET"),
       {"+String#0 @2 's' d0", "True @14-15 d1 in String#0 .E", "String#0 @2-15 's' d0"}},
      {"user class", B("\x04\x08" "C:\x11TaggedString\"\x06t"), {"String#0 @2-20 TaggedString 't' d0"}},
      {"user class of a user class: the outer one", B("\x04\x08" "C:\x06" "AC:\x06" "B\"\x06s"), {"String#0 @2-13 A 's' d0"}},
      {"data", B("\x04\x08" "d:\x08" "Foo[\x00"),
       {"+Data#0 @2 Foo d0", "+Array#1 @8 d1 in Data#0 [0]", "Array#1 @8-10 d1 in Data#0 [0]",
        "Data#0 @2-10 Foo d0"}},
      {"marshal_dump", B("\x04\x08U:\x0bWallet[\x06i\x0e"),
       {"+UserMarshal#0 @2 Wallet d0", "+Array#1 @11 n1 d1 in UserMarshal#0 [0]", "Fixnum @13-15 =9 d2 in Array#1 [0]",
        "Array#1 @11-15 n1 d1 in UserMarshal#0 [0]", "UserMarshal#0 @2-15 Wallet d0"}},
      {"object link", B("\x04\x08[\x07\"\x0bshared@\x06"),
       {"+Array#0 @2 n2 d0", "String#1 @4-12 'shared' d1 in Array#0 [0]", "ObjectLink#1 @12-14 d1 in Array#0 [1]",
        "Array#0 @2-14 n2 d0"}},
      {"symbol link", B("\x04\x08[\x07:\x06" "a;\x00"),
       {"+Array#0 @2 n2 d0", "Symbol @4-7 'a' d1 in Array#0 [0]", "Symbol @7-9 'a' d1 in Array#0 [1]",
        "Array#0 @2-9 n2 d0"}},
      {"_dump bytes with an encoding: registered after it",
       B("\x04\x08[\x07Iu:\x0dSjisDump\x07\x82\xA0\x06:\x0d" "encoding\"\x0eShift_JIS@\x07"),
       {"+Array#0 @2 n2 d0", "+UserDefined @4 SjisDump '\\x82\\xa0' d1 in Array#0 [0]",
        "String#1 @30-41 'Shift_JIS' d2 in UserDefined .encoding",
        "UserDefined#2 @4-41 SjisDump '\\x82\\xa0' d1 in Array#0 [0]", "ObjectLink#2 @41-43 d1 in Array#0 [1]",
        "Array#0 @2-43 n2 d0"}},
      {"ivar name with an encoding", B("\x04\x08o:\x0fSaveObject\x06I:\x08@\xC3\xA9\x06:\x06" "ETi\x06"),
       {"+Object#0 @2 SaveObject n1 d0", "Fixnum @27-29 =1 d1 in Object#0 .@\\xc3\\xa9",
        "Object#0 @2-29 SaveObject n1 d0"}},
      {"symbol with an encoding", B("\x04\x08I:\x07\xC3\xA9\x06:\x06" "ET"),
       {"+Symbol @2 '\\xc3\\xa9' d0", "True @11-12 d1 in Symbol .E", "Symbol @2-12 '\\xc3\\xa9' d0"}},
      {"regexp", B("\x04\x08I/\x08" "a.b\x01\x06:\x06" "EF"),
       {"+Regexp#0 @2 'a.b' d0", "False @13-14 d1 in Regexp#0 .E", "Regexp#0 @2-14 'a.b' d0"}},
      {"struct", B("\x04\x08S:\x0aPoint\x07:\x06xi\x06:\x06y\"\x06y"),
       {"+Struct#0 @2 Point n2 d0", "Fixnum @14-16 =1 d1 in Struct#0 .x", "String#1 @19-22 'y' d1 in Struct#0 .y",
        "Struct#0 @2-22 Point n2 d0"}},
      // A class name with an encoding registers its name's string: after an
      // Object, before a marshal_dump value (as Ruby's Marshal.load does).
      {"object's class name with an encoding",
       B("\x04\x08[\x08oI:\x08" "Bar\x06:\x0d" "encoding\"\x0aUTF-8\x00@\x06@\x07"),
       {"+Array#0 @2 n3 d0", "+Object#1 @4 Bar d1 in Array#0 [0]", "Object#1 @4-30 Bar d1 in Array#0 [0]",
        "ObjectLink#1 @30-32 d1 in Array#0 [1]", "ObjectLink#2 @32-34 d1 in Array#0 [2]", "Array#0 @2-34 n3 d0"}},
      {"marshal_dump's class name with an encoding",
       B("\x04\x08[\x08UI:\x08" "Baz\x06:\x0d" "encoding\"\x0aUTF-8i\x06@\x06@\x07"),
       {"+Array#0 @2 n3 d0", "+UserMarshal#2 @4 Baz d1 in Array#0 [0]", "Fixnum @29-31 =1 d2 in UserMarshal#2 [0]",
        "UserMarshal#2 @4-31 Baz d1 in Array#0 [0]", "ObjectLink#1 @31-33 d1 in Array#0 [1]",
        "ObjectLink#2 @33-35 d1 in Array#0 [2]", "Array#0 @2-35 n3 d0"}},
      {"float of Ruby 1.8, with mantissa bits", B("\x04\x08" "f\x0b" "1.5\x00\xab\xcd"), {"Float#0 @2-10 '1.5' d0"}},
      {"link to the array that holds it", B("\x04\x08[\x06@\x00"),
       {"+Array#0 @2 n1 d0", "ObjectLink#0 @4-6 d1 in Array#0 [0]", "Array#0 @2-6 n1 d0"}},
      {"two dumps, tables afresh", B("\x04\x08:\x06" "a\x04\x08[\x06\"\x00"),
       {"Symbol @2-5 'a' d0", "+Array#0 @7 n1 d0", "String#1 @9-11 d1 in Array#0 [0]", "Array#0 @7-11 n1 d0"}},
  };
  // Each case must read whole, end at its last byte, and make exactly the listed calls in order.
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Recorded r = record(c.bytes);
    EXPECT_FALSE(r.walk.damaged()) << r.walk.error << " at " << r.walk.errorOffset;
    EXPECT_EQ(r.walk.end, static_cast<std::int64_t>(c.bytes.size()));
    EXPECT_EQ(r.lines, c.lines);
  }
}

// ---- Odd files, as Ruby judges them ---------------------------------------------



// The kind as Ruby's loaded value shows it (marshal_cases.rb, described).
std::string rubyKind(K kind) {
  // Maps a walked kind to the class name Ruby reports for the loaded value. Both integer kinds
  // become Integer, the three user kinds become Object, and every other kind keeps its own name.
  switch (kind) {
    case K::Fixnum:
    case K::Bignum: return "Integer";
    case K::UserDefined:
    case K::UserMarshal:
    case K::Data: return "Object";
    case K::OldModule: return "Module";
    default: return kindName(kind);
  }
}

// marshal_cases.json (tests/fixtures/marshal_cases.rb, run by the build):
// odd files with what Ruby's Marshal.load makes of them, read dump after
// dump. The walk reads as many dumps as Ruby loads, ending where each of
// them ends, with the same values on top; where Ruby refuses a dump, the
// walk finds damage at or before the place Ruby gave up, unless what Ruby
// refused were the version bytes, which begin no dump. A case that names
// the walk's error also gives its offset.
// One case; a failed assertion ends this case only.
void judgeAsRuby(const nlohmann::json& c) {
  // A fatal assertion here returns from this helper alone, so the loop in the calling test goes on
  // to the next case.
  const Bytes bytes = fromHex(c.at("hex"));
  const Recorded r = record(bytes);
  const nlohmann::json& dumps = c.at("dumps");
  ASSERT_EQ(r.walk.dumps, static_cast<std::int32_t>(dumps.size()));
  // This is the end of the last dump Ruby loaded, or 0 when it loaded none. The walk must stop at
  // the same point.
  const std::int64_t rubyEnd = dumps.empty() ? 0 : dumps.back().at("end").get<std::int64_t>();
  EXPECT_EQ(r.walk.end, rubyEnd);
  const bool refused = c.at("refused");
  // Refused version bytes begin no dump, so there the walk must stop without damage.
  const bool damage = refused && !c.at("versionRefused").get<bool>();
  ASSERT_EQ(r.walk.damaged(), damage) << (r.walk.damaged() ? r.walk.error : "");
  if (damage) {
    // Damage lies past the version bytes of the dump that failed. For example, with rubyEnd at 10,
    // the error must be at 12 or later and no later than where Ruby gave up.
    EXPECT_GE(r.walk.errorOffset, rubyEnd + 2);
    EXPECT_LE(r.walk.errorOffset, c.at("refusedAt").get<std::int64_t>());
  } else if (!refused) {
    EXPECT_EQ(r.walk.end, static_cast<std::int64_t>(bytes.size()));
  }
  // A case has an "error" field exactly when the walk is expected to find damage, and then it also
  // gives the exact offset as "at".
  ASSERT_EQ(c.contains("error"), damage);
  if (damage) {
    EXPECT_EQ(r.walk.error, c.at("error").get<std::string>());
    EXPECT_EQ(r.walk.errorOffset, c.at("at").get<std::int64_t>());
  }

  // These are pointers into r.values, which lives until this function returns. They are in the
  // order the dumps were read.
  std::vector<const std::pair<MarshalPlace, MarshalValue>*> tops;
  for (const auto& pv : r.values) {
    if (pv.first.depth == 0) tops.push_back(&pv);
  }
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    SCOPED_TRACE("dump " + std::to_string(i));
    const nlohmann::json& ruby = dumps[i].at("value");
    ASSERT_LT(i, tops.size());
    const MarshalValue& v = tops[i]->second;
    EXPECT_EQ(rubyKind(v.kind), ruby.at("kind").get<std::string>());
    EXPECT_EQ(text(v.className), ruby.value("class", ""));
    if (ruby.contains("bytes")) {
      EXPECT_EQ(hexOf(v.bytes), ruby.at("bytes").get<std::string>());
    }
    // Cases with no "count" field are checked only for kind, class and bytes.
    if (!ruby.contains("count")) continue;
    std::int64_t count = v.count;
    // For an object, the count is rebuilt from depth-1 values of this dump held by this object
    // whose names start with '@'. Names such as an encoding's E, which Ruby does not list, are
    // left out.
    if (v.kind == K::Object) {
      // Its instance variables, wrapped or not, as Ruby lists them: those
      // named with an '@'.
      count = 0;
      for (const auto& [place, child] : r.values) {
        count += place.dump == static_cast<std::int32_t>(i) && place.depth == 1 && place.parentObject == v.object &&
                 !place.name.empty() && place.name[0] == '@';
      }
    }
    // The count of a _dump or marshal_dump value is not compared.
    if (v.kind != K::UserDefined && v.kind != K::UserMarshal) {
      EXPECT_EQ(count, ruby.at("count").get<std::int64_t>());
    }
  }
}

TEST(MarshalReader, AsRubyJudgesOddFiles) {
  const Bytes json = readFile(saveFixture("marshal_cases.json"));
  const nlohmann::json cases = nlohmann::json::parse(json.begin(), json.end());
  // Requiring at least 100 cases keeps an empty or cut-short fixture from passing with nothing
  // checked.
  ASSERT_GE(cases.size(), 100u);
  for (const nlohmann::json& c : cases) {
    const std::string what = c.at("what");
    SCOPED_TRACE(what + (c.contains("ruby") ? " (Ruby: " + c.at("ruby").get<std::string>() + ")" : ""));
    judgeAsRuby(c);
  }
}

// ---- Damaged and odd files ---------------------------------------------------

struct DamageCase {
  const char* what;
  Bytes bytes;
  std::int64_t errorOffset;
  const char* error;
  // When this is not zero, the whole dumps end where good ends, and the error lies past that.
  std::int32_t dumps = 0;  // whole ones before
};

TEST(MarshalReader, DamagedDumps) {
  // This is one whole six-byte dump. For example, "second dump cut short" fails at 12, which is 6
  // bytes into the second dump.
  const Bytes good = B("\x04\x08[\x06i\x06");
  const DamageCase cases[] = {
      {"nothing after the version", B("\x04\x08"), 2, "the file ends inside a value"},
      {"unknown type byte", B("\x04\x08[\x06X"), 4, "unknown type byte"},
      {"fixnum cut short", B("\x04\x08i\x04\x01\x02"), 6, "the file ends inside a value"},
      {"string longer than the file", B("\x04\x08\"\x0a" "abc"), 3, "length beyond the end of the file"},
      {"negative length", B("\x04\x08\"\xfa"), 3, "negative length"},
      {"array count beyond the end", B("\x04\x08[\x0a" "00"), 3, "count beyond the end of the file"},
      {"negative count", B("\x04\x08[\xfa"), 3, "negative count"},
      {"hash pairs beyond the end", B("\x04\x08{\x07" "000"), 3, "count beyond the end of the file"},
      {"default beyond the end", B("\x04\x08}\x06" "00"), 3, "count beyond the end of the file"},
      {"ivars beyond the end", B("\x04\x08o:\x06" "A\x08:\x06@a0"), 6, "count beyond the end of the file"},
      {"bignum digits beyond the end", B("\x04\x08l+\x07\x01\x02\x03"), 4, "count beyond the end of the file"},
      {"symbol link with no symbol", B("\x04\x08;\x00"), 2, "symbol link out of range"},
      {"symbol link past the table", B("\x04\x08[\x07:\x06" "a;\x06"), 7, "symbol link out of range"},
      {"object link past the table", B("\x04\x08[\x06@\x06"), 4, "object link out of range"},
      {"negative object link", B("\x04\x08[\x06@\xfa"), 4, "object link out of range"},
      {"class name not a symbol", B("\x04\x08o\"\x06" "A\x00"), 3, "expected a symbol"},
      {"symbol link with an encoding", B("\x04\x08[\x07:\x06" "AoI;\x00\x00"), 9, "expected a symbol after 'I'"},
      {"name's encoding not a plain value", B("\x04\x08oI:\x06" "A\x06:\x06" "E[\x00\x00"), 11,
       "unsupported value in a name's encoding"},
      {"a user class around an object", B("\x04\x08" "C:\x06" "Ao:\x06" "B\x00"), 6,
       "a user class around a value that cannot have one"},
      {"a user class around a fixnum", B("\x04\x08" "C:\x06" "Ai\x06"), 6,
       "a user class around a value that cannot have one"},
      {"second dump cut short", good + B("\x04\x08[\x07i\x06"), 12, "the file ends inside a value", 1},
      {"second dump with a bad byte", good + B("\x04\x08?"), 8, "unknown type byte", 1},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Recorded r = record(c.bytes);
    ASSERT_TRUE(r.walk.damaged());
    EXPECT_EQ(r.walk.errorOffset, c.errorOffset);
    EXPECT_STREQ(r.walk.error, c.error);
    EXPECT_EQ(r.walk.dumps, c.dumps);
    // With no whole dump before the damage, the walk's end stays at 0. Otherwise it is the end of
    // good.
    EXPECT_EQ(r.walk.end, c.dumps == 0 ? 0 : static_cast<std::int64_t>(good.size()));
  }
}

// A file cut at any length: the whole dumps before the cut are read; a
// dump the cut falls in is damaged at or before the cut. A cut leaving one
// byte of a dump leaves no 04 08: that is not a dump, and not damage.
TEST(MarshalReader, CutAtEveryLength) {
  const Bytes file = readFile(saveFixture("every_type.rxdata"));
  // Starting at 0 makes a cut before the first dump's end count zero whole dumps.
  std::vector<std::int64_t> ends{0};
  for (const auto& [place, v] : record(file).values) {
    if (place.depth == 0) ends.push_back(v.end);
  }
  for (std::size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    const std::int64_t cut = static_cast<std::int64_t>(length);
    // This gives the index of the last dump end at or before the cut. For example, with ends {0,
    // 5, 9} and a cut at 7, upper_bound lands on 9, at index 2, so whole is 1 and the walk's end
    // is 5.
    const auto whole = std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin() - 1;
    const Recorded r = record(ByteSpan(file.data(), length));
    EXPECT_EQ(r.walk.dumps, whole);
    EXPECT_EQ(r.walk.end, ends[static_cast<std::size_t>(whole)]);
    // Two or more bytes past the last whole dump hold a version, so that is damage. A single byte
    // holds no version, so it is not a dump at all.
    EXPECT_EQ(r.walk.damaged(), cut - ends[static_cast<std::size_t>(whole)] >= 2);
    if (r.walk.damaged()) {
      EXPECT_GE(r.walk.errorOffset, r.walk.end + 2);
      EXPECT_LE(r.walk.errorOffset, cut);
    }
  }
}

struct DepthCase {
  const char* what;
  Bytes bytes;
  bool damaged;
};

TEST(MarshalReader, NestingIsCapped) {
  // Each case nests holders up to this cap, one past it, or far past it.
  const int cap = MARSHAL_MAX_DEPTH;
  const Bytes version = B("\x04\x08");
  const DepthCase cases[] = {
      {"arrays as deep as allowed", version + repeat(B("[\x06"), cap) + B("0"), false},
      {"arrays one deeper", version + repeat(B("[\x06"), cap + 1) + B("0"), true},
      {"wrapped arrays as deep as allowed", version + repeat(B("I[\x06"), cap) + B("I[\x00\x00") + repeat(B("\x00"), cap),
       false},
      {"100,000 arrays", version + repeat(B("[\x06"), 100000) + B("0"), true},
      {"100,000 hash defaults", version + repeat(B("}\x00"), 100000) + B("0"), true},
      {"100,000 wrappers", version + repeat(B("I"), 100000) + B("0") + repeat(B("\x00"), 100000), true},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty visitor is used so that 100,000 levels cost no recording.
    const MarshalWalk walk = walkMarshal(c.bytes, {});
    EXPECT_EQ(walk.damaged(), c.damaged);
    if (!c.damaged) {
      EXPECT_EQ(walk.dumps, 1);
      continue;
    }
    EXPECT_STREQ(walk.error, "nested too deep");
    // Every level takes at least two bytes, so the depth error can only be reported after more
    // than 2 * cap bytes.
    EXPECT_GT(walk.errorOffset, 2 * cap);
    EXPECT_LT(walk.errorOffset, static_cast<std::int64_t>(c.bytes.size()));
  }
}

struct TailCase {
  const char* what;
  Bytes tail;
  std::int32_t dumps;
  bool damaged;
};

TEST(MarshalReader, ReadingStopsWhereNoDumpBegins) {
  // This save holds twelve dumps. Each tail is appended to it to see where reading stops.
  const Bytes save = readFile(saveFixture("gold_300.rxdata"));
  const TailCase cases[] = {
      {"nothing", {}, 12, false},
      {"text", B("trailing text"), 12, false},
      {"a lone 04", B("\x04"), 12, false},
      {"a newer minor version", B("\x04\x09" "0"), 12, false},
      {"an older minor version: a dump", B("\x04\x07" "0"), 13, false},
      {"a dump after a zero", B("\x00\x04\x08" "0"), 12, false},
      {"one more dump", B("\x04\x08" "0"), 13, false},
      {"one more dump, then text", B("\x04\x08" "0junk"), 13, false},
      {"a version and nothing", B("\x04\x08"), 12, true},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = save + c.tail;
    const MarshalWalk walk = walkMarshal(file, {});
    EXPECT_EQ(walk.dumps, c.dumps);
    EXPECT_EQ(walk.damaged(), c.damaged);
    // Only the three-byte dumps made of two version bytes and a nil add to the end. Any bytes
    // after them, such as text, are left unread.
    EXPECT_EQ(walk.end, static_cast<std::int64_t>(save.size()) + (c.dumps == 13 ? 3 : 0));
  }
}

// The tokens a writer renumbers, in the order read: "O" an object's
// registration and where the reader stands, "S" a symbol written in full
// ("I" with an encoding) and its bytes' extent, "E" the end of that
// encoding, "L" a symbol link, "K" an object link; then the index.
TEST(MarshalReader, TellsSymbolsLinksAndRegistrations) {
  const struct {
    const char* what;
    Bytes bytes;
    const char* tokens;
  } cases[] = {
      {"a symbol with an encoding, then a link to it", B("\x04\x08[\x07I:\x06" "a\x06:\x06" "ET;\x00"),
       "O0 3-3, SI0 4-8, S1 9-12, E0 4-13, L0 13-15"},
      {"a user value in a wrapper, registered after its encoding", B("\x04\x08Iu:\x06U\x06x\x06:\x06" "ET"),
       "S0 4-7, S1 10-13, O0 14-14"},
      {"a class name with an encoding, an object link", B("\x04\x08[\x07oI:\x06" "A\x06:\x06" "ET\x00@\x06"),
       "O0 3-3, O1 5-5, SI0 5-9, S1 10-13, E0 5-14, K1 15-17"},
      {"a string naming a name's encoding", B("\x04\x08:\x06" "a") + B("\x04\x08[\x06I:\x06" "b\x06:\x0d" "encoding\"\x0aUTF-8"),
       "S0 2-5, O0 8-8, SI0 9-13, S1 14-24, O1 31-31, E0 9-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string told;
    MarshalVisitor visitor;
    // The token kinds are looked up by integer value in the order S, E, L, K, O. "I" marks a
    // symbol written with an encoding, and each token is printed as its index and then its at-end
    // span.
    visitor.token = [&](const MarshalToken& t) {
      static const char* const KINDS[] = {"S", "E", "L", "K", "O"};
      told += (told.empty() ? "" : ", ") + std::string(KINDS[static_cast<int>(t.kind)]) + (t.withIvars ? "I" : "") +
              std::to_string(t.index) + " " + std::to_string(t.at) + "-" + std::to_string(t.end);
    };
    // Every case is a whole walk. Only the token calls are collected, without enter or value
    // calls.
    EXPECT_FALSE(walkMarshal(c.bytes, visitor).damaged());
    EXPECT_EQ(told, c.tokens);
  }
}

}  // namespace
