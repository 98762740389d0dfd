#pragma once
// Messages go to standard error in the terminal's encoding: engine texts are
// GBK, a Linux terminal reads UTF-8, a Windows console its own code page.
#include "text.h"

void writeMessage(const Text& gbkMessage);

// A text typed on the command line, as the engine takes it: the arguments of
// the Windows build are GBK already; a Linux terminal's UTF-8 is converted.
Text terminalTextToGbk(const Text& argument);
