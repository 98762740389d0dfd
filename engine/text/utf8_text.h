#pragma once
// The POSIX boundary: engine texts are GBK, Linux paths and terminals UTF-8.
// Paths cross with GB18030, GBK's superset that covers all of Unicode, so
// any UTF-8 path survives the round trip through the engine.
#include <optional>

#include "text/text.h"

// Engine text as UTF-8; none when it holds bytes that are not GB18030.
std::optional<Text> textToUtf8(const Text& text);
// UTF-8 as engine text; none when it is not valid UTF-8.
std::optional<Text> utf8ToText(const Text& utf8);
