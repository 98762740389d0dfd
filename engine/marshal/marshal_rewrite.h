#pragma once
// Dumps of a file rewritten as Ruby's Marshal.dump writes the loaded objects
// after a change: runs of a dump's bytes replaced by new values, copies of
// values of the same dump (moved) or of another one, and everything after
// the change renumbered as Ruby numbers it. An object is known by the dump
// it was read from and its index there; walking the new dump in order, each
// object written takes the next index of its table, and a link ('@') names
// the object where it now stands. Symbols are known by their bytes: one is
// written in full (':') where it now comes first and as a link (';') after.
// What is not changed or renumbered keeps its bytes, integer encodings
// included. What Ruby would write otherwise than these rules allow (an
// object written in full where a link to it stood) is refused.
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_edits.h"
#include "base/bytes.h"

// A value of the new dump.
struct MarshalPiece {
  enum class Kind : std::uint8_t { Bytes, Copy, Array };
  Kind kind = Kind::Bytes;
  // Bytes: written as they are. No object, symbol or link: a count, a
  // Fixnum, nil, true, false.
  Bytes bytes;
  // Copy: the value whose bytes are [at, end) of the file, of any dump,
  // written as Ruby writes that object where it now stands (a link to it
  // where the new dump holds it already).
  std::int64_t at = -1;
  std::int64_t end = -1;
  // Array: a new plain Array ('[') of these; an object of the new dump.
  std::vector<MarshalPiece> elements;
};

// Bytes [at, end) of one dump replaced by the pieces, in order. `at` = `end`:
// the pieces are put in at `at`.
struct MarshalSplice {
  std::int64_t at = 0;
  std::int64_t end = 0;
  std::vector<MarshalPiece> pieces;
  // The bytes replaced hold no object, symbol or link, and neither do the
  // pieces (a Fixnum, a count, a string's length and bytes): told by the
  // caller, who knows, so that a dump with only such splices is not walked.
  bool inPlace = false;
};

// A dump of the file: from its version bytes to its end.
struct DumpBounds {
  std::int64_t at = 0;
  std::int64_t end = 0;
};

enum class RewriteRefusal : std::uint8_t {
  None,
  // Splices that overlap, lie outside every dump given, or cut a symbol or
  // a link that has to change; a copy that is not one whole value of a
  // dump given.
  BadRequest,
  Damaged,  // a dump involved does not read as Marshal
  // A link to an object the new dump does not hold before it: removed by a
  // splice and not copied back before the link, or outside the copied
  // value of another dump (Ruby would write that object in full there).
  LinkToRemoved,
  // A symbol written with an encoding ('I' ':') that would have to change
  // between its full form and a link.
  SymbolForm,
  // A copy of a value of the rewritten dump that does not lie inside one of
  // its splices, or copies that would write one object twice.
  CopyOverlap,
  // A copy of another dump's value holds an encoding Ruby names by a string
  // (neither UTF-8 nor US-ASCII): Ruby writes one such string per dump and
  // links to it after, which a copy does not follow.
  EncodingName,
};

struct MarshalRewrite {
  RewriteRefusal refusal = RewriteRefusal::None;
  std::int64_t at = -1;  // refused: where in the file
  // Sorted, none overlapping; none when refused. Edits that lie close are
  // one edit (the bytes between copied into it).
  std::vector<ByteEdit> edits;
};

// Every splice must lie inside one dump of `dumps`; a dump may take
// several. Only the dumps that take splices and those that copies are taken
// from are read, each once with walkMarshal (a dump that takes splices and
// that another dump's copies are taken from, twice). Memory: the tokens of
// the copied values, the dumps' symbols, and the edits.
MarshalRewrite rewriteDumps(ByteSpan file, std::span<const DumpBounds> dumps, const std::vector<MarshalSplice>& splices);
