#pragma once
// Runs a program to its end with its output captured, for end-to-end tests.
#include <cstdint>
#include <memory>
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

// A program started and not yet waited for, so that several run at once.
struct RunningProgram {
  std::intptr_t process = 0;  // the process handle, or the pid
  std::shared_ptr<TempDir> capture;
};
// `environment`: "NAME=value" entries added to this process's (Linux only).
RunningProgram startProgram(const fs::path& program, const std::vector<Text>& args,
                            const std::vector<std::string>& environment = {});
ProcessResult finishProgram(RunningProgram& running);
// Waits for every one of them; their results, and their indices in the
// order in which they ended.
std::vector<ProcessResult> finishPrograms(std::vector<RunningProgram>& running, std::vector<std::size_t>& endOrder);

// A program built beside the tests ("saveedit-cli" gets ".exe" on Windows).
fs::path builtProgram(const std::string& name);
