/*
 * Starts built test programs as child processes, with stdin from the null device and stdout and
 * stderr written to files in a temporary folder that the RunningProgram shares ownership of. The
 * finish calls then wait for the programs and read those files back. finishProgram and
 * finishPrograms both end in collect, which clears process and releases the folder, so finishing
 * an already finished RunningProgram returns an empty result. finishPrograms waits for whichever
 * child ends first and records that order in endOrder.
 */
#include "run_process.h"

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "text/wide_text.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "text/utf8_text.h"
#endif

namespace {

// Reads the whole capture file as raw bytes with no text conversion, so output arrives exactly as
// the program wrote it.
std::string readText(const fs::path& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

#ifdef _WIN32
// Wraps an argument in double quotes and puts a backslash before each quote, so an argument with
// spaces stays one argument; example: a "b" becomes "a \"b\"".
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

// The inheritable security attribute lets the child, created with handle inheritance on, use the
// handle as a standard stream.
HANDLE inheritableFile(const fs::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
  return CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace

fs::path builtProgram(const std::string& name) {
#ifdef _WIN32
  return programDir() / (name + ".exe");
#else
  return programDir() / name;
#endif
}

ProcessResult runProgram(const fs::path& program, const std::vector<Text>& args) {
  RunningProgram running = startProgram(program, args);
  return finishProgram(running);
}

RunningProgram startProgram(const fs::path& program, const std::vector<Text>& args,
                            const std::vector<std::string>& environment) {
  // The folder is held by a shared pointer, so copies of the RunningProgram keep it alive until
  // collect resets it.
  RunningProgram running{0, std::make_shared<TempDir>()};
  const fs::path outPath = running.capture->path / "out";
  const fs::path errPath = running.capture->path / "err";
#ifdef _WIN32
  (void)environment;
  std::wstring commandLine = quoted(program.wstring());
  for (const Text& arg : args) commandLine += L" " + quoted(textToWide(arg));
  HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  // On failure process stays 0, which finishProgram treats as nothing to wait for, and it returns
  // an empty result.
  if (CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    running.process = reinterpret_cast<std::intptr_t>(pi.hProcess);
  }
  // The parent closes its copies of the three handles whether or not the create succeeded.
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
#else
  const pid_t child = fork();
  if (child == 0) {
    // In the child, between fork and exec, the capture files become stdout and stderr, and stdin
    // reads the null device, so any read of input sees end of file at once.
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // putenv keeps the given string in place rather than copying it; here the string lives until
    // execv replaces the process image.
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    // As a terminal passes them: UTF-8.
    std::vector<Text> utf8;
    // An argument that does not convert to UTF-8 is passed as its raw bytes.
    for (const Text& arg : args) utf8.push_back(textToUtf8(arg).value_or(arg));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (Text& arg : utf8) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv returns; _exit skips the atexit handlers and stdio buffers copied
    // from the parent.
    _exit(127);
  }
  // A failed fork leaves process 0.
  running.process = child > 0 ? child : 0;
#endif
  return running;
}

namespace {

// The output of a program that has ended with `exitCode`.
ProcessResult collect(RunningProgram& running, int exitCode) {
  ProcessResult result;
  result.exitCode = exitCode;
  // Clearing process marks the run finished, so finishPrograms stops waiting for it and
  // finishProgram returns nothing for it.
  running.process = 0;
  if (!running.capture) return result;
  result.out = readText(running.capture->path / "out");
  result.err = readText(running.capture->path / "err");
  running.capture.reset();
  return result;
}

}  // namespace

ProcessResult finishProgram(RunningProgram& running) {
  if (running.process == 0 || !running.capture) return {};
  int exitCode = -1;
#ifdef _WIN32
  HANDLE process = reinterpret_cast<HANDLE>(running.process);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  exitCode = static_cast<int>(code);
  CloseHandle(process);
#else
  int status = 0;
  const auto child = static_cast<pid_t>(running.process);
  // exitCode stays -1 for a child ended by a signal, such as the SIGKILL from FaultAction::Kill,
  // or when waitpid does not report this child.
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
#endif
  return collect(running, exitCode);
}

std::vector<ProcessResult> finishPrograms(std::vector<RunningProgram>& running, std::vector<std::size_t>& endOrder) {
  endOrder.clear();
  std::vector<ProcessResult> results(running.size());
  // Each pass rebuilds the list of unfinished runs and waits for one of them to end; the loop
  // stops when none are left or a wait returns an error.
  for (;;) {
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < running.size(); ++i) {
      if (running[i].process != 0) waiting.push_back(i);
    }
    if (waiting.empty()) break;
    std::size_t which = running.size();
    int exitCode = -1;
#ifdef _WIN32
    std::vector<HANDLE> handles;
    for (std::size_t i : waiting) handles.push_back(reinterpret_cast<HANDLE>(running[i].process));
    // got minus WAIT_OBJECT_0 is an index into handles, which maps back through waiting; example:
    // waiting {0, 2}, and the second handle ends, so which is 2.
    const DWORD got = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    // A failure value falls outside the range of handle indexes and ends the loop.
    if (got >= WAIT_OBJECT_0 + handles.size()) break;
    which = waiting[got - WAIT_OBJECT_0];
    DWORD code = 0;
    GetExitCodeProcess(handles[got - WAIT_OBJECT_0], &code);
    exitCode = static_cast<int>(code);
    CloseHandle(handles[got - WAIT_OBJECT_0]);
#else
    siginfo_t info{};
    // P_ALL reaps any child of this process, not only the listed ones.
    if (waitid(P_ALL, 0, &info, WEXITED) != 0) break;
    for (std::size_t i : waiting) {
      if (running[i].process == info.si_pid) which = i;
    }
    if (which == running.size()) continue;  // a child that is not among them
    // si_status holds the exit code only for a normal exit; a death by signal gives -1, matching
    // finishProgram.
    exitCode = info.si_code == CLD_EXITED ? info.si_status : -1;
#endif
    // Each index enters endOrder once, in the order its child was reaped.
    endOrder.push_back(which);
    results[which] = collect(running[which], exitCode);
  }
  return results;
}
