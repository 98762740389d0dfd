#include "run_process.h"

#include <string>

#ifdef _WIN32
#include <windows.h>

#include "wide_text.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "utf8_text.h"
#endif

namespace {

std::string readText(const fs::path& path) {
  const Bytes bytes = readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

#ifdef _WIN32
std::wstring quoted(const std::wstring& arg) {
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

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
  TempDir capture;
  const fs::path outPath = capture.path / "out";
  const fs::path errPath = capture.path / "err";
  ProcessResult result;
#ifdef _WIN32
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
  if (CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                     nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
#else
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // As a terminal passes them: UTF-8.
    std::vector<Text> utf8;
    for (const Text& arg : args) utf8.push_back(textToUtf8(arg).value_or(arg));
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (Text& arg : utf8) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
#endif
  result.out = readText(outPath);
  result.err = readText(errPath);
  return result;
}
