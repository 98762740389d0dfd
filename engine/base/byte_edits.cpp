/*
 * Applies byte edits, sorted and not overlapping, in one pass. editedPieces splits the content
 * into untouched runs and inserted bytes. applyEdits copies those pieces into a buffer reserved at
 * the size sizeAfterEdits computes.
 */
#include "base/byte_edits.h"

std::int64_t sizeAfterEdits(std::int64_t size, const std::vector<ByteEdit>& edits) {
  for (const ByteEdit& e : edits) size += static_cast<std::int64_t>(e.inserted.size()) - e.removed;
  return size;
}

std::vector<ByteSpan> editedPieces(ByteSpan content, const std::vector<ByteEdit>& edits) {
  std::vector<ByteSpan> pieces;
  std::size_t from = 0;
  for (const ByteEdit& e : edits) {
    const auto at = static_cast<std::size_t>(e.at);
    pieces.push_back(content.subspan(from, at - from));
    pieces.push_back(e.inserted);
    // Copying resumes after the removed run; for example, an edit at 4 that removes 2 resumes at
    // 6.
    from = at + static_cast<std::size_t>(e.removed);
  }
  pieces.push_back(content.subspan(from));
  return pieces;
}

Bytes applyEdits(ByteSpan content, const std::vector<ByteEdit>& edits) {
  Bytes out;
  out.reserve(static_cast<std::size_t>(sizeAfterEdits(static_cast<std::int64_t>(content.size()), edits)));
  for (ByteSpan piece : editedPieces(content, edits)) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}
