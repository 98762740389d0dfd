/*
 * Decides whether bytes are a save of the game: summariseSave must read them whole, its money must
 * have been located, and the signature must occur from offset 1 on; whyNoSave words each failure.
 */
#include "save_check.h"

#include "text/codec.h"

SaveSummaryResult checkSave(ByteSpan content) {
  SaveSummaryResult read = summariseSave(content);
  if (read.reading != SaveReading::Read) return read;
  const Bytes signature = hexToBytes(removeSpaces(toUpperText(GAME_SIGNATURE)));
  if (read.summary.moneyFixnumAt < 0 || findBytes(content, signature, 1) < 1) return {};
  return read;
}

const Text& whyNoSave(SaveReading reading) {
  static const Text damaged = "存档已损坏（不完整或有错误的数据），游戏也无法读取它";
  static const Text unreadable = "无法读取存档文件";
  static const Text notSave = "无法识别的存档";
  return reading == SaveReading::Damaged ? damaged : reading == SaveReading::Unreadable ? unreadable : notSave;
}
