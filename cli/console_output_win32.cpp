/*
 * Writes through the console's wide-character API when a handle is a console, so characters show
 * whatever the code page; redirected streams get bytes instead. Engine texts reach the wide form
 * through textToWide, and textAsUtf8 converts that wide form to UTF-8 with WideCharToMultiByte.
 */
#include <windows.h>

#include <cstdio>

#include "console_output.h"
#include "text/wide_text.h"

void writeMessage(const Text& message) {
  const std::wstring wide = textToWide(removeAll(message, "\r") + "\n");
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(err, &mode)) {  // a real console: hand it the characters
    DWORD written = 0;
    WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // Redirected: bytes in the console's code page, as a console program's
  // output is read.
  UINT codePage = GetConsoleOutputCP();
  // Without a console the output code page can be 0, and the OEM code page is used instead.
  if (codePage == 0) codePage = GetOEMCP();
  // This first call only measures the bytes needed; the second call below fills them.
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                    nullptr);
  if (n <= 0) return;
  std::string bytes(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), n, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}


void writeOutput(const std::string& utf8) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    const std::wstring wide = utf8ToWide(utf8);
    DWORD written = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

std::string textAsUtf8(const Text& text) {
  const std::wstring wide = textToWide(text);
  // Lone surrogates become U+FFFD.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  // A failed or empty conversion, where n is 0 or less, gives an empty string.
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
  return utf8;
}
