#pragma once
// Messages go to standard error in the terminal's encoding: engine texts are
// GBK (GB18030 where a path needs more), a Linux terminal reads UTF-8, a
// Windows console its own code page.
#include "text/text.h"

void writeMessage(const Text& message);
