#pragma once
// Runs a program to its end with its output captured, for end-to-end tests.
#include <string>
#include <vector>

#include "test_files.h"

struct ProcessResult {
  int exitCode = -1;
  std::string out;  // standard output, as bytes
  std::string err;  // standard error, as bytes
};

// `args` are engine texts, passed as the OS's form of them (UTF-16 on
// Windows, UTF-8 elsewhere).
ProcessResult runProgram(const fs::path& program, const std::vector<Text>& args);

// A program built beside the tests ("saveedit-cli" gets ".exe" on Windows).
fs::path builtProgram(const std::string& name);
