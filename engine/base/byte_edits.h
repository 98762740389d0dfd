#pragma once
// Edits of a file's bytes, made whole in one pass: a run of bytes at a
// place replaced by others (none removed: an insertion).
#include <cstdint>
#include <vector>

#include "base/bytes.h"

struct ByteEdit {
  std::int64_t at = 0;       // in the bytes as read
  std::int64_t removed = 0;  // bytes replaced there
  Bytes inserted;
};

// The size of `size` bytes after the edits.
std::int64_t sizeAfterEdits(std::int64_t size, const std::vector<ByteEdit>& edits);

// The pieces of the edited bytes, in order: runs of `content` between the
// edits (sorted by `at`, none overlapping, all inside it) and what they
// insert.
std::vector<ByteSpan> editedPieces(ByteSpan content, const std::vector<ByteEdit>& edits);

// `content` with the edits made.
Bytes applyEdits(ByteSpan content, const std::vector<ByteEdit>& edits);
