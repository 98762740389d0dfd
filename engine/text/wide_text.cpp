#include "text/wide_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr unsigned GBK_CODE_PAGE = 936;
// GB18030's four-byte forms count from 81 30 81 30 (index 0); the BMP
// characters that GBK lacks take the indexes from 0 in code point order,
// the planes beyond the BMP theirs from 90 30 81 30 on.
constexpr std::uint32_t SUPPLEMENTARY_INDEX = 189000;

bool systemHasGb18030() {
  static const bool has = IsValidCodePage(TEXT_CODE_PAGE) != 0;
  return has;
}

std::wstring systemToWide(unsigned codePage, const char* text, int size) {
  const int n = MultiByteToWideChar(codePage, 0, text, size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text, size, out.data(), n);
  return out;
}

// Some Windows (and Wine) have no code page 54936: GB18030 is then GBK's
// code page 936 for what GBK has, and the four-byte forms worked out here.
// Those of the planes beyond the BMP are the standard's; those of the BMP
// count the characters that this system's 936 lacks, which may differ from
// the standard's own list by a few dozen, so they are the standard's forms
// only nearly. The bytes never leave the program, and every character
// comes back as it was.

// The BMP characters from U+0080 up that code page 936 cannot write, in code
// point order: a four-byte form's index is a position in this list.
const std::vector<wchar_t>& charactersBeyondGbk() {
  static const std::vector<wchar_t> beyond = [] {
    std::wstring all;
    for (std::uint32_t c = 0x80; c <= 0xFFFF; ++c) {
      if (c < 0xD800 || c > 0xDFFF) all.push_back(static_cast<wchar_t>(c));
    }
    // One call each way for all: a character belongs to 936 when it comes
    // back as itself. (One that 936 lacks becomes the default byte 01; one
    // that it only writes as a look-alike comes back as that.)
    std::string bytes(all.size() * 2, '\0');
    const int n = WideCharToMultiByte(GBK_CODE_PAGE, WC_NO_BEST_FIT_CHARS, all.data(), static_cast<int>(all.size()),
                                      bytes.data(), static_cast<int>(bytes.size()), "\x01", nullptr);
    bytes.resize(static_cast<std::size_t>(std::max(n, 0)));
    std::wstring back(bytes.size(), L'\0');
    back.resize(static_cast<std::size_t>(std::max(
        MultiByteToWideChar(GBK_CODE_PAGE, 0, bytes.data(), static_cast<int>(bytes.size()), back.data(),
                            static_cast<int>(back.size())),
        0)));
    std::vector<wchar_t> list;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (back.size() != all.size() || back[i] != all[i]) list.push_back(all[i]);
    }
    return list;
  }();
  return beyond;
}

void appendFourBytes(Text& out, std::uint32_t index) {
  char b[4];
  b[3] = static_cast<char>(0x30 + index % 10);
  index /= 10;
  b[2] = static_cast<char>(0x81 + index % 126);
  index /= 126;
  b[1] = static_cast<char>(0x30 + index % 10);
  b[0] = static_cast<char>(0x81 + index / 10);
  out.append(b, 4);
}

bool isFourByteForm(const Text& text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  return at + 3 < text.size() && byte(0) >= 0x81 && byte(0) <= 0xFE && byte(1) >= 0x30 && byte(1) <= 0x39 &&
         byte(2) >= 0x81 && byte(2) <= 0xFE && byte(3) >= 0x30 && byte(3) <= 0x39;
}

std::wstring fallbackToWide(const Text& text) {
  std::wstring out;
  std::size_t runStart = 0;
  auto flushRun = [&](std::size_t end) {
    if (end == runStart) return true;
    const std::wstring part = systemToWide(GBK_CODE_PAGE, text.data() + runStart, static_cast<int>(end - runStart));
    out += part;
    return !part.empty();
  };
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x81 || lead == 0xFF) {  // one byte, in 936 as in ASCII
      ++at;
      continue;
    }
    if (!isFourByteForm(text, at)) {
      at += 2;  // a GBK pair, converted with its run
      continue;
    }
    if (!flushRun(at)) return {};
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])); };
    const std::uint32_t index = (((byte(0) - 0x81) * 10 + (byte(1) - 0x30)) * 126 + (byte(2) - 0x81)) * 10 + (byte(3) - 0x30);
    const auto& beyond = charactersBeyondGbk();
    if (index < beyond.size()) {
      out += beyond[index];
    } else if (index >= SUPPLEMENTARY_INDEX && index - SUPPLEMENTARY_INDEX <= 0xFFFFF) {
      const std::uint32_t offset = index - SUPPLEMENTARY_INDEX;  // code point - 0x10000
      out += static_cast<wchar_t>(0xD800 + (offset >> 10));
      out += static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
    } else {
      return {};
    }
    at += 4;
    runStart = at;
  }
  if (!flushRun(text.size())) return {};
  return out;
}

Text fallbackToText(const std::wstring& text) {
  Text out;
  for (std::size_t at = 0; at < text.size();) {
    const wchar_t c = text[at];
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF) {
      const std::uint32_t offset = ((static_cast<std::uint32_t>(c) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      appendFourBytes(out, SUPPLEMENTARY_INDEX + offset);
      at += 2;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return {};  // a lone surrogate has no form
    const auto& beyond = charactersBeyondGbk();
    const auto found = c < 0x80 ? beyond.end() : std::lower_bound(beyond.begin(), beyond.end(), c);
    if (found != beyond.end() && *found == c) {
      appendFourBytes(out, static_cast<std::uint32_t>(found - beyond.begin()));
    } else {
      char bytes[4];
      const int n = WideCharToMultiByte(GBK_CODE_PAGE, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, 4, nullptr, nullptr);
      if (n <= 0) return {};
      out.append(bytes, static_cast<std::size_t>(n));
    }
    ++at;
  }
  return out;
}

}  // namespace

std::wstring textToWide(const Text& text) {
  if (text.empty()) return {};
  if (systemHasGb18030()) return systemToWide(TEXT_CODE_PAGE, text.data(), static_cast<int>(text.size()));
  return fallbackToWide(text);
}

Text wideToText(const std::wstring& text) {
  if (text.empty()) return {};
  if (!systemHasGb18030()) return fallbackToText(text);
  const int n = WideCharToMultiByte(TEXT_CODE_PAGE, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  Text out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(TEXT_CODE_PAGE, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

std::wstring utf8ToWide(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');
  wide.resize(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                           wide.data(), static_cast<int>(wide.size()))));
  return wide;
}
