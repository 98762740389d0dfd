/*
 * Decides whether bytes are a save of the game by layering tests on summariseSave's result: loads
 * requires the signature and all SAVE_DUMPS dumps, and check adds that the money must be a Fixnum
 * standing alone. hasGameSignatureAfterEdits looks for the signature across the edited pieces
 * without building the edited file.
 */
#include "save/save_check.h"

#include <algorithm>

#include "save/save_model.h"
#include "text/codec.h"

namespace {

// Without the game's signature, no save of the game; with it, dumps missing
// at the end mean a save cut short.
SaveSummaryResult loads(ByteSpan content, SaveSummaryResult read) {
  // A result that is already not Read passes through with its own reading and error offset.
  if (read.reading != SaveReading::Read) return read;
  if (!hasGameSignature(content)) return {};
  // For example, eleven dumps that each read fully give Damaged, with the error placed at
  // read.end, where the twelfth should begin.
  if (read.dumps < SAVE_DUMPS) {
    read.reading = SaveReading::Damaged;
    read.errorOffset = read.end;
  }
  return read;
}

SaveSummaryResult check(ByteSpan content, SaveSummaryResult read) {
  read = loads(content, std::move(read));
  // Money that is not a Fixnum standing alone gives the same empty result as bytes without the
  // signature.
  if (read.reading == SaveReading::Read && read.summary.moneyFixnumAt < 0) return {};
  return read;
}

// GAME_SIGNATURE's bytes, made once.
const Bytes& signatureBytes() {
  static const Bytes signature = hexToBytes(removeSpaces(toUpperText(GAME_SIGNATURE)));
  return signature;
}

}  // namespace

bool hasGameSignature(ByteSpan content) {
  const Bytes& signature = signatureBytes();
  return findBytes(content, signature, 1) >= 1;
}

bool hasGameSignatureAfterEdits(ByteSpan content, const std::vector<ByteEdit>& edits) {
  const Bytes& signature = signatureBytes();
  // Each piece, and the bytes where two pieces meet: the last bytes before
  // a piece, fewer than the signature's, with its first.
  const std::size_t keep = signature.size() - 1;
  Bytes tail;
  for (const ByteSpan& piece : editedPieces(content, edits)) {
    if (findBytes(piece, signature, 1) >= 1) return true;
    Bytes joined = tail;
    joined.insert(joined.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(std::min(keep, piece.size())));
    if (findBytes(joined, signature, 1) >= 1) return true;
    // A short piece is appended and the tail is trimmed to its last keep bytes, so the tail never
    // grows past keep.
    if (piece.size() >= keep) {
      tail.assign(piece.end() - static_cast<std::ptrdiff_t>(keep), piece.end());
    } else {
      tail.insert(tail.end(), piece.begin(), piece.end());
      if (tail.size() > keep) tail.erase(tail.begin(), tail.end() - static_cast<std::ptrdiff_t>(keep));
    }
  }
  return false;
}

SaveSummaryResult checkSave(ByteSpan content) { return check(content, summariseSave(content)); }

// This skips check's money test.
SaveSummaryResult checkSummary(ByteSpan content) { return loads(content, summariseSave(content)); }

SaveModel checkSaveModel(ByteSpan content, const std::vector<FieldKey>* only) {
  SaveModel model = readSaveModel(content, only);
  // The summary from the model's own walk is replaced by check's verdict on it.
  model.summary = check(content, std::move(model.summary));
  return model;
}

SaveListing checkSaveListing(ByteSpan content, const std::vector<FieldKey>& only) {
  SaveListing listing = listSaveFields(content, only);
  listing.model.summary = check(content, std::move(listing.model.summary));
  return listing;
}

const Text& whyNoSave(SaveReading reading) {
  static const Text damaged = "存档已损坏（不完整或有错误的数据），游戏也无法读取它";
  static const Text unreadable = "无法读取存档文件";
  static const Text notSave = "无法识别的存档";
  return reading == SaveReading::Damaged ? damaged : reading == SaveReading::Unreadable ? unreadable : notSave;
}
