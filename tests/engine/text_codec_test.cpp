// The text rules and the hex/decimal codec, as tables of cases.
#include <gtest/gtest.h>

#include <limits>

#include "text/codec.h"
#include "text/number_text.h"
#include "text/utf8_scrub.h"
#include "session/editor_view.h"
#include "session/save_open.h"
#include "text/text.h"

#ifdef _WIN32
#include "text/wide_text.h"
#else
#include "text/utf8_text.h"
#endif

namespace {

constexpr std::int32_t INT_MAX32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t INT_MIN32 = std::numeric_limits<std::int32_t>::min();

Bytes bytesOf(const Text& text) { return Bytes(text.begin(), text.end()); }

TEST(GbkLiterals, CompileToCodePage936Bytes) {
  EXPECT_EQ(bytesOf("魔币"), (Bytes{0xC4, 0xA7, 0xB1, 0xD2}));
  EXPECT_EQ(bytesOf(MESSAGE_TITLE), (Bytes{0xC7, 0xE0, 0xE8, 0xD6, 0xB9, 0xA4, 0xB7, 0xBB}));
  EXPECT_EQ(bytesOf("！"), (Bytes{0xA3, 0xA1}));
  EXPECT_EQ(MESSAGE_UNRECOGNISED_VALUE, MESSAGE_UNRECOGNISED_SAVE + "\xA3\xA1");
}

// Paths cross the OS boundary as GB18030: GBK's own bytes for what GBK has,
// four-byte forms for the rest, and every character comes back as it was.
TEST(OsTexts, Gb18030BothWays) {
  const struct { std::u8string_view utf8; Bytes text; } cases[] = {
      {u8"星砂 存档", {0xD0, 0xC7, 0xC9, 0xB0, 0x20, 0xB4, 0xE6, 0xB5, 0xB5}},
      {u8"𠀀", {0x95, 0x32, 0x82, 0x36}},
      {u8"😀", {0x94, 0x39, 0xFC, 0x36}},
  };
  for (const auto& c : cases) {
    const Text text(c.text.begin(), c.text.end());
#ifdef _WIN32
    std::wstring wide;
    for (std::size_t i = 0; i < c.utf8.size();) {  // UTF-8 to UTF-16, small and strict enough for these cases
      const auto b = static_cast<std::uint8_t>(c.utf8[i]);
      const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      std::uint32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
      for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(c.utf8[i + k]) & 0x3F);
      if (cp >= 0x10000) {
        wide += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
        wide += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        wide += static_cast<wchar_t>(cp);
      }
      i += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(bytesOf(wideToText(wide)), c.text);
    EXPECT_TRUE(textToWide(text) == wide);
#else
    const Text utf8(c.utf8.begin(), c.utf8.end());
    EXPECT_EQ(bytesOf(utf8ToText(utf8).value_or("")), c.text);
    EXPECT_EQ(textToUtf8(text), utf8);
#endif
  }
#ifdef _WIN32
  // Every character of the BMP and a spread of the planes beyond it.
  std::wstring all;
  for (std::uint32_t c = 1; c <= 0xFFFF; ++c) {
    if (c < 0xD800 || c > 0xDFFF) all += static_cast<wchar_t>(c);
  }
  for (std::uint32_t c = 0x10000; c <= 0x10FFFF; c += 0x3FF) {
    all += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    all += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
  EXPECT_TRUE(textToWide(wideToText(all)) == all);
  EXPECT_TRUE(wideToText(std::wstring(1, static_cast<wchar_t>(0xD800))).empty());  // a lone surrogate
#else
  const std::u8string_view korean = u8"한글";  // GB18030's own BMP forms, as iconv writes them
  const Text koreanText = utf8ToText(Text(korean.begin(), korean.end())).value_or("");
  EXPECT_EQ(bytesOf(koreanText), (Bytes{0x83, 0x36, 0x84, 0x33, 0x82, 0x38, 0x84, 0x37}));
  EXPECT_FALSE(textToUtf8("\x95\x32").has_value());  // half a four-byte form
  EXPECT_FALSE(utf8ToText("\xFF").has_value());
#endif
}

TEST(TextRules, PartRemoveSpacesCase) {
  EXPECT_EQ(textPart("abcdef", 2, 3), "bcd");
  EXPECT_EQ(textPart("abcdef", 5, 10), "ef");
  EXPECT_EQ(textPart("abc", 0, 2), "");
  EXPECT_EQ(textPart("abc", 4, 1), "");
  EXPECT_EQ(textPart("abc", 1, 0), "");

  EXPECT_EQ(removeSpaces("67 6f\t6c"), "676f\t6c");
  EXPECT_EQ(removeSpaces("\xA1\xA1" "1 2"), "12");           // ideographic space
  EXPECT_EQ(removeSpaces("\xB0\x20\x20x"), "\xB0\x20x");     // 0x20 as a trail byte stays

  EXPECT_EQ(toUpperText("6f 6C ab"), "6F 6C AB");
  EXPECT_EQ(toUpperText("\x81\x61z"), "\x81\x61Z");          // trail byte 'a' untouched
  EXPECT_EQ(toLowerText("AB\x81\x41"), "ab\x81\x41");
  EXPECT_EQ(removeAll("0x0x1A0x", "0x"), "1A");
  EXPECT_EQ(removeAll("0X1A", "0x"), "0X1A");                // case-sensitive
}

TEST(Codec, ToHexText) {
  const struct { std::int32_t value; const char* hex; } cases[] = {
      {0, "0"}, {10, "A"}, {255, "FF"}, {256, "100"}, {1000, "3E8"}, {99999999, "5F5E0FF"},
      {-1, "FFFFFFFF"}, {INT_MIN32, "80000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(toHexText(c.value), c.hex) << c.value;
}

TEST(Codec, IntToText) {
  EXPECT_EQ(intToText(0), "0");
  EXPECT_EQ(intToText(5), "5");
  EXPECT_EQ(intToText(15 - 5), "10");
  EXPECT_EQ(intToText(-42), "-42");
  EXPECT_EQ(intToText(INT_MIN32), "-2147483648");
}

TEST(Codec, TextToInt) {
  const struct { Text text; std::int32_t value; } cases[] = {
      {"", 0}, {"   ", 0}, {"123", 123}, {"  42  ", 42}, {"+7", 7}, {"-5", -5}, {"12.7", 12},
      {"12ab", 12}, {"abc", 0}, {"ab12", 0}, {"0x1F", 0}, {"\t\r\n 8", 8}, {"1\r\n", 1},
      {"\xA3\xB1\xA3\xB2\xA3\xB3", 123},        // full-width digits
      {"\xA1\xA1" "12", 12},                    // ideographic space
      {"\xA3\xAD" "9", -9},                     // full-width minus
      {"\xC4\xA7" "5", 0},                      // other double-byte characters end the number
      {"99999999999", INT_MAX32}, {"-99999999999", INT_MIN32},
      {"2147483647", INT_MAX32}, {"-2147483648", INT_MIN32}, {"2147483648", INT_MAX32},
      {"00000000000000000000000001", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(textToInt(c.text), c.value) << "text: " << c.text;
}

// The one reading of typed and passed numbers: the whole text or nothing.
TEST(Codec, ParseWholeNumber) {
  constexpr NumberForms plain{}, signedAscii{.sign = true}, typedForms{.sign = true, .fullWidth = true};
  const struct { Text text; NumberForms forms; std::optional<std::int64_t> value; } cases[] = {
      {"0", plain, 0}, {"007", plain, 7}, {"99999999", plain, 99999999},
      {"00000000099999999", plain, 99999999},       // leading zeros are not counted
      {"999999999999", plain, 999999999999},        // 12 digits
      {"1000000000000", plain, std::nullopt},       // 13
      {"", plain, std::nullopt}, {"-1", plain, std::nullopt}, {"-1", signedAscii, -1}, {"-", signedAscii, std::nullopt},
      {"--1", signedAscii, std::nullopt}, {"1-", signedAscii, std::nullopt}, {"+5", signedAscii, std::nullopt},
      {" 5", plain, std::nullopt}, {"5 ", plain, std::nullopt}, {"12abc", plain, std::nullopt},
      {"1e3", plain, std::nullopt}, {"0x10", plain, std::nullopt},
      {"\xA3\xB1\xA3\xB2\xA3\xB3", plain, std::nullopt},      // full-width digits: only where allowed
      {"\xA3\xB1\xA3\xB2\xA3\xB3", typedForms, 123},
      {"\xA3\xAD" "9", typedForms, -9},                      // full-width minus
      {"1\xA3\xB2", typedForms, 12},                         // mixed
      {"\xA1\xA1" "12", typedForms, std::nullopt},           // ideographic space
      {"\xC4\xA7" "5", typedForms, std::nullopt},            // another double-byte character
      {"\xA3", typedForms, std::nullopt},                     // a lead byte alone
  };
  for (const auto& c : cases) EXPECT_EQ(parseWholeNumber(c.text, c.forms), c.value) << "text: " << c.text;
}

TEST(Codec, HexToBytesAndRadix) {
  EXPECT_EQ(hexToBytes("676F6C6469"), bytesOf("goldi"));
  EXPECT_EQ(hexToBytes("676f6c6469"), bytesOf("goldi"));
  EXPECT_EQ(hexToBytes("E803"), (Bytes{0xE8, 0x03}));
  EXPECT_EQ(hexToBytes("e803"), (Bytes{0xE8, 0x03}));
  EXPECT_EQ(hexToBytes(""), Bytes{});
  EXPECT_EQ(radixTextToInt("ff"), 255);
  EXPECT_EQ(radixTextToInt("1A2B"), 6699);
}

}  // namespace

// Names as the game wrote them, made valid UTF-8 as Ruby's String#scrub
// makes them: one U+FFFD for each invalid sequence.
TEST(Utf8Scrub, OneReplacementForEachInvalidSequence) {
  const std::string R = "\xEF\xBF\xBD";
  const struct { std::string in, out; } cases[] = {
      {"abc", "abc"},
      {"\xE5\xB7\xB4", "\xE5\xB7\xB4"},                 // 巴
      {"\xE5\xB7", R},                                   // cut short
      {"\xE5\xB7x", R + "x"},
      {"\xE5\xFF", R + R},                               // a lead, then a byte that is never UTF-8
      {"\x80\x80", R + R},                               // stray continuation bytes
      {"\xC0\xAF", R + R},                               // overlong
      {"\xED\xA0\x80", R + R + R},                      // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},             // past U+10FFFF
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},     // 😀
      {"\xF0\x9F\x98", R},
      {"", ""},
  };
  for (const auto& c : cases) {
    const ByteSpan in(reinterpret_cast<const std::uint8_t*>(c.in.data()), c.in.size());
    EXPECT_EQ(scrubUtf8(in), c.out) << c.in.size();
  }
}
