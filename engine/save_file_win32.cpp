// Win32 back end of the file layer. Paths arrive as GBK texts and are opened
// through the wide functions, so a save in a folder with Chinese characters
// opens on any Windows locale.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "file_methods.h"
#include "wide_text.h"

namespace {

HANDLE toHandle(OsHandle file) { return reinterpret_cast<HANDLE>(file); }

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return o;
}

// One ReadFile/WriteFile moves at most this much, well inside a DWORD.
constexpr std::int64_t IO_CHUNK = 1 << 30;

OsHandle winOpen(const Text& path) {
  const std::wstring wide = gbkToWide(path);
  if (wide.empty()) return OS_NO_HANDLE;
  // Read and write sharing lets the backup copy read the save by its path
  // while it is open here. The handle is not inheritable: the program starts
  // no process that should get it.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return OS_NO_HANDLE;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return OS_NO_HANDLE;
  }
  return reinterpret_cast<OsHandle>(h);
}

void winClose(OsHandle file) { CloseHandle(toHandle(file)); }

std::int64_t winSize(OsHandle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(toHandle(file), &size)) return -1;
  return size.QuadPart;
}

std::int64_t winReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED o = at(offset + done);
    DWORD got = 0;
    const auto ask = static_cast<DWORD>(std::min(count - done, IO_CHUNK));
    if (!ReadFile(toHandle(file), buffer + done, ask, &got, &o)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  return done;
}

bool winWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED o = at(offset + done);
    DWORD put = 0;
    const auto ask = static_cast<DWORD>(std::min(count - done, IO_CHUNK));
    if (!WriteFile(toHandle(file), buffer + done, ask, &put, &o) || put == 0) return false;
    done += put;
  }
  return true;
}

bool winTruncate(OsHandle file, std::int64_t length) {
  LARGE_INTEGER to{};
  to.QuadPart = length;
  return SetFilePointerEx(toHandle(file), to, nullptr, FILE_BEGIN) && SetEndOfFile(toHandle(file));
}

bool winExists(const Text& path) {
  const std::wstring wide = gbkToWide(path);
  if (wide.empty()) return false;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
}

bool winCopy(const Text& from, const Text& to) {
  const std::wstring source = gbkToWide(from);
  const std::wstring target = gbkToWide(to);
  if (source.empty() || target.empty()) return false;
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

constexpr FileMethods WIN32_METHODS{winOpen,     winClose,    winSize,  winReadAt,
                                    winWriteAt, winTruncate, winExists, winCopy};

}  // namespace

const FileMethods& systemFileMethods() { return WIN32_METHODS; }
