#pragma once
// saveedit-cli: the engine's commands from a terminal, one save per run.
#include <vector>

#include "cli_status.h"
#include "text/text.h"

// args: the arguments after the program name, as engine texts.
int runCli(const std::vector<Text>& args);
