#pragma once
// The encodings Marshal data names, as far as Ruby's Marshal.load acts on
// them: a symbol whose bytes are not valid in the encoding it is given is
// refused, and so is an encoding name that is no string. Only the
// encodings Ruby writes for a dump's names are known here by name (UTF-8,
// US-ASCII, ASCII-8BIT and their aliases); any other name is taken as Ruby
// may take it, without judging the bytes.
#include <cstdint>

#include "base/bytes.h"

// What a string's bytes name, as an encoding, for Ruby (rb_enc_find_index,
// which ignores case).
enum class EncodingName : std::uint8_t {
  NotString,  // the value is no String: Ruby cannot take it as a name
  WithNul,    // Ruby refuses a name with a NUL byte in it
  Utf8,
  UsAscii,
  Binary,     // ASCII-8BIT: bytes as they are
  Other,      // an encoding unknown here, or no encoding at all
};

EncodingName encodingNamed(ByteSpan text);

bool asciiOnly(ByteSpan bytes);
// UTF-8 as Ruby checks it: shortest forms only, no surrogates, nothing
// above U+10FFFF.
bool validUtf8(ByteSpan bytes);
