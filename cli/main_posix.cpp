#include "cli_commands.h"

int main(int argc, char** argv) {
  // Paths pass through as the bytes the OS gave.
  return runCli(std::vector<Text>(argv + 1, argv + argc));
}
