#pragma once
// The Windows boundary: engine texts are GBK, the wide Windows functions take
// UTF-16. Every text that crosses goes through this pair with GB18030 (code
// page 54936), named explicitly so the result does not depend on the system's
// locale: GB18030 is GBK for every character GBK has, and gives the rest of
// Unicode four-byte forms, so any path Windows can hold (Korean, emoji, rare
// CJK characters) survives the round trip through the engine.
#include <string>

#include "text/text.h"

constexpr unsigned TEXT_CODE_PAGE = 54936;

std::wstring textToWide(const Text& text);
Text wideToText(const std::wstring& text);

// UTF-8 (the party's names as the game wrote them, lines made of them) as
// UTF-16 for the wide functions.
std::wstring utf8ToWide(const std::string& utf8);
