// Win32 back end of the file layer. Paths arrive as engine texts (GB18030)
// and are opened through the wide functions, so a save in a folder of any
// name opens on any Windows locale.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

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

// Read, write and delete sharing: the backup and other programs may read the
// save while it is open here, and a save replaced by a new file can be, as
// long as nobody else holds it without sharing. The handle is not
// inheritable: the program starts no process that should get it.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OsHandle winOpen(const Text& path, OpenFailure* failure) {
  *failure = OpenFailure::NotFound;
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return OS_NO_HANDLE;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, &sa, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!isFolder && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)) {
      *failure = OpenFailure::Denied;
    } else if (!isFolder && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)) {
      *failure = OpenFailure::NotWritable;
    }
    return OS_NO_HANDLE;
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return OS_NO_HANDLE;
  }
  return reinterpret_cast<OsHandle>(h);
}

OsHandle winCreateNew(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return OS_NO_HANDLE;
  // The file is later renamed while this handle stays open: sharing delete
  // lets MoveFileExW do that. No DELETE access of its own, as a handle with it
  // would lock out every program that opens the save without sharing delete.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, &sa, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? OS_NO_HANDLE : reinterpret_cast<OsHandle>(h);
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

bool winFlush(OsHandle file) { return FlushFileBuffers(toHandle(file)) != 0; }

bool winIsFileAt(OsHandle file, const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return false;
  // No access asked: this open conflicts with no one's sharing.
  HANDLE named = CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  // Wine answers a volume serial of 0 through a handle whose file has been
  // renamed since it was opened, which the save's handle is after a new-size
  // save: 0 counts as "not known", and the file index decides.
  const bool same = GetFileInformationByHandle(toHandle(file), &a) && GetFileInformationByHandle(named, &b) &&
                    (a.dwVolumeSerialNumber == b.dwVolumeSerialNumber || a.dwVolumeSerialNumber == 0 ||
                     b.dwVolumeSerialNumber == 0) &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

bool winExists(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return false;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
}

bool winReplace(const Text& from, const Text& to) {
  const std::wstring source = textToWide(from);
  const std::wstring target = textToWide(to);
  if (source.empty() || target.empty()) return false;
  constexpr DWORD KEPT = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & KEPT) != 0) {
    SetFileAttributesW(source.c_str(), attributes & KEPT);
  }
  // One rename that replaces the old file; write-through: done only once it
  // is on the disk.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool winRenameNew(const Text& from, const Text& to) {
  const std::wstring source = textToWide(from);
  const std::wstring target = textToWide(to);
  if (source.empty() || target.empty()) return false;
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;  // fails when `to` exists
}

bool winRemove(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return false;
  if (DeleteFileW(wide.c_str())) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

OsHandle winOpenReadOnly(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return OS_NO_HANDLE;
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, SHARE_ALL, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return OS_NO_HANDLE;
  }
  return h == INVALID_HANDLE_VALUE ? OS_NO_HANDLE : reinterpret_cast<OsHandle>(h);
}

bool winMakeFolders(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return false;
  // Each folder on the way, from the first below the drive or share on.
  for (std::size_t slash = wide.find_first_of(L"\\/", 3); slash != std::wstring::npos;
       slash = wide.find_first_of(L"\\/", slash + 1)) {
    const std::wstring folder = wide.substr(0, slash);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      // A share's own name, or a folder this user may not create but that is there.
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (folder.rfind(L"\\\\", 0) == 0) continue;
        return false;
      }
    }
  }
  return true;
}

std::wstring knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::wstring folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path != nullptr) folder = path;
  CoTaskMemFree(path);
  return folder;
}

bool isInFolder(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  if (path[folder.size()] != L'\\' && path[folder.size()] != L'/') return false;
  return CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// Windows' rule: a file in a virtualised folder has its copy at the same
// path, drive letter left out, under %LOCALAPPDATA%\VirtualStore.
Text winVirtualStorePath(const Text& path) {
  std::wstring wide = textToWide(path);
  if (wide.empty()) return {};
  std::wstring full(32768, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  if (full.size() < 3 || full[1] != L':') return {};
  static const std::wstring virtualised[] = {knownFolder(FOLDERID_ProgramFiles), knownFolder(FOLDERID_ProgramFilesX86),
                                             knownFolder(FOLDERID_Windows), knownFolder(FOLDERID_ProgramData)};
  const bool inVirtualised = std::any_of(std::begin(virtualised), std::end(virtualised),
                                         [&](const std::wstring& folder) { return isInFolder(full, folder); });
  const std::wstring localAppData = knownFolder(FOLDERID_LocalAppData);
  if (!inVirtualised || localAppData.empty()) return {};
  return wideToText(localAppData + L"\\VirtualStore" + full.substr(2));
}

constexpr FileMethods WIN32_METHODS{winOpen,         winCreateNew,   winClose,           winSize,    winReadAt,
                                    winWriteAt,      winFlush,       winIsFileAt,        winExists,  winReplace,
                                    winRenameNew,    winRemove,      winOpenReadOnly,    winMakeFolders,
                                    winVirtualStorePath};

}  // namespace

const FileMethods& systemFileMethods() { return WIN32_METHODS; }
