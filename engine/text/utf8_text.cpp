/*
 * Converts between engine text and UTF-8 through iconv with GB18030. It gives none when the
 * converter cannot be opened or when any input fails to convert whole.
 */
#include "text/utf8_text.h"

#include <iconv.h>

namespace {

std::optional<Text> convert(const Text& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Either way a character takes at most four bytes, and at least one.
  Text out(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  // Success needs all input consumed and a final flush call to succeed; a truncated last character
  // leaves inLeft nonzero.
  const bool whole = iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
                     iconv(cd, nullptr, nullptr, &dst, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!whole) return std::nullopt;
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace

std::optional<Text> textToUtf8(const Text& text) { return convert(text, "UTF-8", "GB18030"); }

std::optional<Text> utf8ToText(const Text& utf8) { return convert(utf8, "GB18030", "UTF-8"); }
