/*
 * Byte-level GBK helpers. textPart slices by 1-based byte position. removeSpaces and the case
 * mappers step over each two-byte character whole, so a trail byte is never taken for a space or a
 * letter. removeAll matches raw bytes.
 */
#include "text/text.h"

namespace {

bool isLeadByte(unsigned char c) { return c >= 0x80; }

template <typename Map>
Text mapAsciiLetters(const Text& text, Map map) {
  Text out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (isLeadByte(c)) {
      ++i;  // skip the trail byte with it
      continue;
    }
    out[i] = static_cast<char>(map(c));
  }
  return out;
}

}  // namespace

Text textPart(const Text& text, std::int32_t position, std::int32_t count) {
  // For example, textPart("abc", 2, 5) gives "bc", because substr clips the count at the text's
  // end.
  if (position < 1 || count < 1) return {};
  auto start = static_cast<std::size_t>(position) - 1;
  if (start >= text.size()) return {};
  return text.substr(start, static_cast<std::size_t>(count));
}

Text removeSpaces(const Text& text) {
  Text out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x20) continue;
    // A lead byte that is the text's last byte has no pair and is copied alone below.
    if (isLeadByte(c) && i + 1 < text.size()) {
      auto trail = static_cast<unsigned char>(text[i + 1]);
      if (!(c == 0xA1 && trail == 0xA1)) out.append(text, i, 2);
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

Text toUpperText(const Text& text) {
  return mapAsciiLetters(text, [](unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
  });
}

Text toLowerText(const Text& text) {
  return mapAsciiLetters(text, [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
  });
}

Text removeAll(const Text& text, const Text& what) {
  if (what.empty()) return text;
  Text out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Matching is bytewise, so a match may begin on a trail byte. Scanning resumes after each
    // match, so removing "aa" from "aaa" leaves "a".
    if (text.compare(i, what.size(), what) == 0) {
      i += what.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}
