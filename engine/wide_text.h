#pragma once
// The Windows boundary: engine texts are GBK, the wide Windows functions take
// UTF-16. Every text that crosses goes through this pair, with code page 936
// named explicitly so the result does not depend on the system's locale.
#include <string>

#include "text.h"

constexpr unsigned GBK_CODE_PAGE = 936;

std::wstring gbkToWide(const Text& text);
Text wideToGbk(const std::wstring& text);
