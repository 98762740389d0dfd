#pragma once
// saveedit-cli: the engine's commands from a terminal, one save per run.
#include <vector>

#include "text/text.h"

enum CliStatus { CLI_OK = 0, CLI_REFUSED = 1, CLI_USAGE = 2 };

// args: the arguments after the program name, as engine texts.
int runCli(const std::vector<Text>& args);
