/*
 * Converts between GBK text and UTF-16 with code page 936. A first call counts the output, and a
 * second call fills a buffer of that size. Empty input, or a count of zero or below, gives an
 * empty result.
 */
#include "wide_text.h"

#include <windows.h>

std::wstring gbkToWide(const Text& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(GBK_CODE_PAGE, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(GBK_CODE_PAGE, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

Text wideToGbk(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(GBK_CODE_PAGE, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return {};
  Text out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(GBK_CODE_PAGE, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}
