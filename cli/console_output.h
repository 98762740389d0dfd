#pragma once
// Messages go to standard error in the terminal's encoding: engine texts are
// GBK (GB18030 where a path needs more), a Linux terminal reads UTF-8, a
// Windows console its own code page.
#include <string>

#include "text/text.h"

void writeMessage(const Text& message);

// Text that is UTF-8 already, to standard output: a Windows console gets the
// characters, anything else the bytes.
void writeOutput(const std::string& utf8);

// An engine text (a path, a file name) as UTF-8; what does not convert
// becomes U+FFFD.
std::string textAsUtf8(const Text& text);
