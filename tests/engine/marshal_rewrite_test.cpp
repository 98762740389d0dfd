// The Marshal rewriter: a value replaced by itself gives back every dump of
// the generated saves; changes give the bytes Ruby's Marshal.dump writes
// after the same change to the loaded objects (rewrite_cases.json, written by
// tests/fixtures/rewrite_cases.rb).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/byte_edits.h"
#include "marshal/marshal_integer.h"
#include "marshal/marshal_reader.h"
#include "marshal/marshal_rewrite.h"
#include "test_files.h"

namespace {



struct Extent {
  std::int64_t at = 0;
  std::int64_t end = 0;
};

// Every value of the file by its path ("D/i/j": dump D's top value, its
// child i, that one's child j) and the bounds of each dump.
struct Layout {
  std::map<std::string, Extent> values;
  std::vector<DumpBounds> dumps;
  MarshalWalk walk;
};

Layout layoutOf(ByteSpan file) {
  Layout layout;
  std::vector<std::int64_t> next{0};  // per depth: the child's index
  const auto path = [&](const MarshalPlace& p) {
    std::string out = std::to_string(p.dump);
    for (std::int32_t d = 1; d <= p.depth; ++d) out += "/" + std::to_string(next[static_cast<std::size_t>(d)]);
    return out;
  };
  MarshalVisitor visitor;
  visitor.enter = [&](const MarshalPlace& p, const MarshalValue&) {
    next.resize(static_cast<std::size_t>(p.depth) + 2);
    next.back() = 0;
  };
  visitor.value = [&](const MarshalPlace& p, const MarshalValue& v) {
    next.resize(static_cast<std::size_t>(p.depth) + 1);
    layout.values[path(p)] = {v.offset, v.end};
    ++next.back();
    if (p.depth == 0) layout.dumps.push_back({v.offset - 2, v.end});
  };
  layout.walk = walkMarshal(file, visitor);
  return layout;
}

Extent at(const Layout& layout, const nlohmann::json& path) {
  const auto it = layout.values.find(path.get<std::string>());
  EXPECT_NE(it, layout.values.end()) << path;
  return it == layout.values.end() ? Extent{} : it->second;
}

std::vector<MarshalPiece> piecesOf(const Layout& layout, const nlohmann::json& list) {
  std::vector<MarshalPiece> pieces;
  for (const nlohmann::json& j : list) {
    MarshalPiece p;
    if (j.contains("copy")) {
      p.kind = MarshalPiece::Kind::Copy;
      p.at = at(layout, j["copy"]).at;
      p.end = at(layout, j["copy"]).end;
    } else if (j.contains("fixnum")) {
      p.bytes = Bytes{'i'};
      const Bytes n = encodeMarshalLong(j["fixnum"].get<std::int64_t>());
      p.bytes.insert(p.bytes.end(), n.begin(), n.end());
    } else {
      p.kind = MarshalPiece::Kind::Array;
      p.elements = piecesOf(layout, j.at("array"));
    }
    pieces.push_back(std::move(p));
  }
  return pieces;
}

MarshalSplice spliceOf(const Layout& layout, const Bytes& file, const nlohmann::json& j) {
  MarshalSplice s;
  if (j.contains("value")) {
    s.at = at(layout, j["value"]).at;
    s.end = at(layout, j["value"]).end;
  } else if (j.contains("before")) {
    s.at = s.end = at(layout, j["before"]).at;
  } else if (j.contains("after")) {
    s.at = s.end = at(layout, j["after"]).end;
  } else if (j.contains("span")) {
    s.at = at(layout, j["span"][0]).at;
    s.end = at(layout, j["span"][1]).end;
  } else {
    const std::int64_t array = at(layout, j.at("count")).at;
    EXPECT_EQ(file[static_cast<std::size_t>(array)], '[');
    s.at = array + 1;
    s.end = s.at + decodeMarshalLong(file, s.at)->length;
    MarshalPiece count;
    count.bytes = encodeMarshalLong(j.at("to").get<std::int64_t>());
    s.pieces.push_back(count);
  }
  if (j.contains("pieces")) s.pieces = piecesOf(layout, j["pieces"]);
  return s;
}

const char* refusalName(RewriteRefusal r) {
  static const char* const NAMES[] = {"None", "BadRequest", "Damaged", "LinkToRemoved", "SymbolForm", "CopyOverlap",
                                      "EncodingName"};
  return NAMES[static_cast<int>(r)];
}

TEST(MarshalRewrite, AsRubyWritesTheChangedObjects) {
  const Bytes json = readFile(saveFixture("rewrite_cases.json"));
  const nlohmann::json cases = nlohmann::json::parse(json.begin(), json.end());
  ASSERT_GE(cases.size(), 7u);
  for (const nlohmann::json& c : cases) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    Bytes file;
    for (const nlohmann::json& d : c.at("dumps")) {
      const Bytes dump = fromHex(d);
      file.insert(file.end(), dump.begin(), dump.end());
    }
    const Layout layout = layoutOf(file);
    ASSERT_FALSE(layout.walk.damaged()) << layout.walk.error;
    ASSERT_EQ(layout.dumps.size(), c.at("dumps").size());
    std::vector<MarshalSplice> splices;
    for (const nlohmann::json& s : c.at("splices")) splices.push_back(spliceOf(layout, file, s));
    const MarshalRewrite r = rewriteDumps(file, layout.dumps, splices);
    if (c.contains("refusal")) {
      EXPECT_STREQ(refusalName(r.refusal), c["refusal"].get<std::string>().c_str());
      EXPECT_TRUE(r.edits.empty());
      continue;
    }
    ASSERT_EQ(r.refusal, RewriteRefusal::None) << refusalName(r.refusal) << " at " << r.at;
    std::string expected;
    for (const nlohmann::json& d : c.at("expected")) expected += d.get<std::string>();
    EXPECT_EQ(hexOf(applyEdits(file, r.edits)), expected);
  }
}

MarshalPiece copyOf(std::int64_t at, std::int64_t end) {
  MarshalPiece p;
  p.kind = MarshalPiece::Kind::Copy;
  p.at = at;
  p.end = end;
  return p;
}

// Requests the rewriter cannot make as asked: refused, with no edit.
TEST(MarshalRewrite, RefusesWhatItCannotWriteExactly) {
  // Dump 0 (bytes 0 to 10): ["a", "b"], the strings at [4, 7) and [7, 10).
  // Dump 1 (10 to 13): nil, at [12, 13).
  const Bytes file{4, 8, '[', 7, '"', 6, 'a', '"', 6, 'b', 4, 8, '0'};
  const std::vector<DumpBounds> dumps{{0, 10}, {10, 13}};
  const struct {
    const char* what;
    std::vector<MarshalSplice> splices;
    RewriteRefusal refusal;
    std::vector<DumpBounds> bounds;
  } cases[] = {
      {"a copy of part of a value", {{12, 13, {copyOf(5, 7)}}}, RewriteRefusal::BadRequest, dumps},
      {"splices that overlap", {{4, 7, {}}, {6, 10, {}}}, RewriteRefusal::BadRequest, dumps},
      {"a splice across two dumps", {{7, 12, {}}}, RewriteRefusal::BadRequest, dumps},
      {"a copy of a value its dump keeps", {{4, 7, {copyOf(7, 10)}}}, RewriteRefusal::CopyOverlap, dumps},
      {"a copy holding an object written before it", {{12, 13, {copyOf(4, 7), copyOf(2, 10)}}},
       RewriteRefusal::CopyOverlap, dumps},
      {"a dump that does not read", {{4, 7, {}}}, RewriteRefusal::Damaged, {{0, 9}, {10, 13}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MarshalRewrite r = rewriteDumps(file, c.bounds, c.splices);
    EXPECT_STREQ(refusalName(r.refusal), refusalName(c.refusal));
    EXPECT_TRUE(r.edits.empty());
  }
  // The same copies the other way round, in a new Array: the array, then a
  // link to its string, as Ruby's Marshal.dump([x, x[0]]) writes them.
  MarshalPiece both;
  both.kind = MarshalPiece::Kind::Array;
  both.elements = {copyOf(2, 10), copyOf(4, 7)};
  const MarshalRewrite r = rewriteDumps(file, dumps, {{12, 13, {both}}});
  ASSERT_EQ(r.refusal, RewriteRefusal::None);
  EXPECT_EQ(hexOf(applyEdits(file, r.edits)), "04085b07220661220662" "04085b075b072206612206624007");
}

// Each dump of `file` whose top value is replaced by a copy of itself is
// the same dump, byte for byte.
void expectEachDumpCopiedOntoItself(const Bytes& file, const Layout& layout) {
  for (const DumpBounds& d : layout.dumps) {
    MarshalPiece copy;
    copy.kind = MarshalPiece::Kind::Copy;
    copy.at = d.at + 2;
    copy.end = d.end;
    MarshalSplice s{d.at + 2, d.end, {copy}};
    const MarshalRewrite r = rewriteDumps(file, layout.dumps, {s});
    ASSERT_EQ(r.refusal, RewriteRefusal::None) << refusalName(r.refusal) << " at " << r.at;
    EXPECT_TRUE(applyEdits(file, r.edits) == file) << "dump at " << d.at;
  }
}

// Every dump of every generated save (one of the large ones), of the files
// of every type and of shared values, and of the odd files Ruby loads
// (marshal_cases.json: names with encodings, user values in wrappers, ...).
TEST(MarshalRewrite, ValueCopiedOntoItselfKeepsEveryDump) {
  std::vector<std::string> names{"every_type.rxdata", "shared_links.rxdata"};
  bool big = false;
  for (const auto& entry : fs::directory_iterator(saveFixture(""))) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".rxdata") continue;
    if (name.rfind("gold_", 0) == 0 || name.rfind("model_", 0) == 0) names.push_back(name);
    if (name.rfind("big_gold_", 0) == 0 && !big) names.push_back(name), big = true;
  }
  ASSERT_TRUE(big);
  ASSERT_GE(names.size(), 5u);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const Bytes file = readFile(saveFixture(name));
    const Layout layout = layoutOf(file);
    if (layout.walk.damaged()) continue;  // made to be refused (a class no constant can have)
    if (name.rfind("gold_", 0) == 0 || name.rfind("model_", 0) == 0) {
      ASSERT_EQ(layout.dumps.size(), 12u);
    }
    expectEachDumpCopiedOntoItself(file, layout);
  }
  const Bytes json = readFile(saveFixture("marshal_cases.json"));
  const nlohmann::json cases = nlohmann::json::parse(json.begin(), json.end());
  for (const nlohmann::json& c : cases) {
    SCOPED_TRACE(c.at("what").get<std::string>());
    const Bytes file = fromHex(c.at("hex"));
    const Layout layout = layoutOf(file);
    if (!layout.walk.damaged()) expectEachDumpCopiedOntoItself(file, layout);
  }
}

}  // namespace
