#pragma once
// Bytes that should be UTF-8 (names the game wrote), made valid UTF-8 the
// way Ruby's String#scrub does: each invalid sequence (the longest run that
// could begin a character but does not finish one, or one stray byte)
// becomes one U+FFFD.
#include <string>

#include "base/bytes.h"

std::string scrubUtf8(ByteSpan bytes);
