/*
 * Converts engine texts, read as GB18030, to UTF-8 with iconv for messages on standard error;
 * UTF-8 output goes to standard output byte for byte. textAsUtf8 takes textToUtf8's exact result
 * when it gives one, otherwise the lossy iconv result scrubbed into valid UTF-8.
 */
#include <iconv.h>

#include <cstdio>

#include "console_output.h"
#include "text/utf8_scrub.h"
#include "text/utf8_text.h"

namespace {

// Converts between encodings; a byte that does not convert becomes '?'.
Text convert(const Text& text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // When iconv cannot pair the two encodings, the text comes back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  Text out(text.size() * 3 / 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1)) break;
    // Little room left is taken as a full buffer, so it doubles; dst is rebuilt from its offset
    // because resizing may move the data.
    if (outLeft < 4) {  // grow and go on
      const std::size_t used = static_cast<std::size_t>(dst - out.data());
      out.resize(out.size() * 2);
      dst = out.data() + used;
      outLeft = out.size() - used;
    } else {  // a byte that does not convert
      *dst++ = '?';
      --outLeft;
      ++in;
      --inLeft;
    }
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  iconv_close(cd);
  return out;
}

}  // namespace

void writeMessage(const Text& message) {
  // Removing \r turns a message's \r\n into \n before the one newline is added.
  const Text line = removeAll(convert(message, "UTF-8", "GB18030"), "\r") + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void writeOutput(const std::string& utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

std::string textAsUtf8(const Text& text) {
  if (auto utf8 = textToUtf8(text)) return *utf8;
  const Text lossy = convert(text, "UTF-8", "GB18030");
  return scrubUtf8(ByteSpan(reinterpret_cast<const std::uint8_t*>(lossy.data()), lossy.size()));
}
