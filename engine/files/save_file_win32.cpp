// Win32 back end of the file layer. Paths arrive as engine texts (GB18030)
// and are opened through the wide functions, so a save in a folder of any
// name opens on any Windows locale.
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>

#include "files/file_methods.h"
#include "text/wide_text.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L  // the user's quota spent; missing from MinGW's headers
#endif

namespace {

// What each GetLastError number means to the callers; any other is Other.
constexpr struct {
  DWORD code;
  FileErrorKind kind;
} ERROR_KINDS[] = {
    {ERROR_FILE_NOT_FOUND, FileErrorKind::NotFound},
    {ERROR_PATH_NOT_FOUND, FileErrorKind::NotFound},
    {ERROR_INVALID_NAME, FileErrorKind::NotFound},
    {ERROR_BAD_NETPATH, FileErrorKind::NotFound},
    {ERROR_INVALID_DRIVE, FileErrorKind::NotFound},
    {ERROR_ACCESS_DENIED, FileErrorKind::AccessDenied},
    {ERROR_WRITE_PROTECT, FileErrorKind::ReadOnlyFileSystem},
    {ERROR_SHARING_VIOLATION, FileErrorKind::InUse},
    {ERROR_LOCK_VIOLATION, FileErrorKind::InUse},
    {ERROR_FILE_EXISTS, FileErrorKind::Exists},
    {ERROR_ALREADY_EXISTS, FileErrorKind::Exists},
    {ERROR_DISK_FULL, FileErrorKind::DiskFull},
    {ERROR_HANDLE_DISK_FULL, FileErrorKind::DiskFull},
    {ERROR_DISK_QUOTA_EXCEEDED, FileErrorKind::DiskFull},
    {ERROR_FILE_TOO_LARGE, FileErrorKind::TooLarge},
    {ERROR_FILENAME_EXCED_RANGE, FileErrorKind::NameTooLong},
    {ERROR_INVALID_HANDLE, FileErrorKind::NotOpen},
    {ERROR_INVALID_PARAMETER, FileErrorKind::Invalid},
    {ERROR_NOT_ENOUGH_MEMORY, FileErrorKind::OutOfMemory},
    {ERROR_OUTOFMEMORY, FileErrorKind::OutOfMemory},
    {ERROR_CRC, FileErrorKind::Io},
    {ERROR_READ_FAULT, FileErrorKind::Io},
    {ERROR_WRITE_FAULT, FileErrorKind::Io},
    {ERROR_GEN_FAILURE, FileErrorKind::Io},
    {ERROR_IO_DEVICE, FileErrorKind::Io},
};

// The error of the call that failed last.
FileError lastError() { return systemFileError(static_cast<std::int32_t>(GetLastError())); }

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

// A path that no wide text holds names no file.
constexpr FileError NO_PATH{FileErrorKind::NotFound, 0};

FileResult<OsHandle> openWith(const Text& path, DWORD access) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return {OS_NO_HANDLE, NO_PATH};
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = CreateFileW(wide.c_str(), access, SHARE_ALL, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const FileError error = lastError();
    // A folder refuses the open as access denied.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    const bool isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return {OS_NO_HANDLE, isFolder ? FileError{FileErrorKind::NotAFile, error.code} : error};
  }
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return {OS_NO_HANDLE, {FileErrorKind::NotAFile, 0}};
  }
  return {reinterpret_cast<OsHandle>(h), {}};
}

FileResult<OsHandle> winOpen(const Text& path) { return openWith(path, GENERIC_READ | GENERIC_WRITE); }

FileResult<OsHandle> winCreateNew(const Text& path, OsHandle) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return {OS_NO_HANDLE, NO_PATH};
  // The file is later renamed while this handle stays open: sharing delete
  // lets MoveFileExW do that. No DELETE access of its own, as a handle with it
  // would lock out every program that opens the save without sharing delete.
  SECURITY_ATTRIBUTES sa{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, &sa, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {OS_NO_HANDLE, lastError()};
  return {reinterpret_cast<OsHandle>(h), {}};
}

void winClose(OsHandle file) { CloseHandle(toHandle(file)); }

FileResult<std::int64_t> winSize(OsHandle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(toHandle(file), &size)) return {-1, lastError()};
  return {size.QuadPart, {}};
}

FileResult<std::int64_t> winReadAt(OsHandle file, std::int64_t offset, std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED o = at(offset + done);
    DWORD got = 0;
    const auto ask = static_cast<DWORD>(std::min(count - done, IO_CHUNK));
    if (!ReadFile(toHandle(file), buffer + done, ask, &got, &o)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return {-1, systemFileError(static_cast<std::int32_t>(error))};
    }
    if (got == 0) break;  // end of file
    done += got;
  }
  return {done, {}};
}

FileStatus winWriteAt(OsHandle file, std::int64_t offset, const std::uint8_t* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    OVERLAPPED o = at(offset + done);
    DWORD put = 0;
    const auto ask = static_cast<DWORD>(std::min(count - done, IO_CHUNK));
    if (!WriteFile(toHandle(file), buffer + done, ask, &put, &o)) return {lastError()};
    if (put == 0) return {{FileErrorKind::Io, 0}};
    done += put;
  }
  return {};
}

FileStatus winFlush(OsHandle file) {
  if (!FlushFileBuffers(toHandle(file))) return {lastError()};
  return {};
}

constexpr std::int64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000LL;

std::uint64_t quad(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

FileResult<FileIdentity> identityOfHandle(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return {{}, lastError()};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {{}, {FileErrorKind::NotAFile, 0}};
  FileIdentity identity;
  // Wine answers a volume serial of 0 through a handle whose file has been
  // renamed since it was opened, which the save's handle is after a new-size
  // save: 0 is kept as "not known".
  identity.volume = info.dwVolumeSerialNumber;
  identity.indexHigh = info.nFileIndexHigh;
  identity.indexLow = info.nFileIndexLow;
  identity.size = static_cast<std::int64_t>(quad(info.nFileSizeHigh, info.nFileSizeLow));
  identity.modified = static_cast<std::int64_t>(quad(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  identity.changed = 0;
  identity.links = info.nNumberOfLinks;
  identity.writeTime = (identity.modified - UNIX_EPOCH_IN_FILETIME) / 10000000;
  return {identity, {}};
}

FileResult<FileIdentity> winIdentity(OsHandle file) { return identityOfHandle(toHandle(file)); }

// A handle that asks no access: it conflicts with no one's sharing. Links
// on the way are followed.
HANDLE openForQuery(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

FileResult<FileIdentity> winIdentityAt(const Text& path) {
  HANDLE named = openForQuery(path);
  if (named == INVALID_HANDLE_VALUE) return {{}, lastError()};
  const FileResult<FileIdentity> identity = identityOfHandle(named);
  CloseHandle(named);
  return identity;
}

// The lock is a named mutex of the session, named after the file's volume
// and index: every name of the file reaches the same one, it leaves nothing
// on the disk, and Windows hands it on when its holder dies. A byte-range
// lock on the save's own handle would not do: the save is replaced by a
// rename, which Windows refuses while any handle on the save is open, so the
// lock could not be held across it.
FileResult<OsHandle> winLock(const Text& path, std::int32_t waitMs, FileIdentity* locked) {
  // No handle on the save is held while waiting: the holder may be about to
  // replace it.
  HANDLE named = openForQuery(path);
  if (named == INVALID_HANDLE_VALUE) return {OS_NO_HANDLE, lastError()};
  BY_HANDLE_FILE_INFORMATION info{};
  const FileError known = !GetFileInformationByHandle(named, &info)                ? lastError()
                          : (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileError{FileErrorKind::NotAFile, 0}
                                                                                    : FileError{};
  CloseHandle(named);
  if (known.kind != FileErrorKind::None) return {OS_NO_HANDLE, known};
  locked->volume = info.dwVolumeSerialNumber;
  locked->indexHigh = info.nFileIndexHigh;
  locked->indexLow = info.nFileIndexLow;
  locked->size = static_cast<std::int64_t>(quad(info.nFileSizeHigh, info.nFileSizeLow));
  wchar_t name[96];
  swprintf(name, 96, L"Local\\saveedit-save-%08lx-%08lx-%08lx", static_cast<unsigned long>(info.dwVolumeSerialNumber),
           static_cast<unsigned long>(info.nFileIndexHigh), static_cast<unsigned long>(info.nFileIndexLow));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) return {OS_NO_HANDLE, lastError()};
  const DWORD waited = WaitForSingleObject(mutex, static_cast<DWORD>(waitMs));
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return {reinterpret_cast<OsHandle>(mutex), {}};
  // Another holder kept it past the wait (WAIT_TIMEOUT), or the wait failed.
  const FileError error = waited == WAIT_TIMEOUT ? FileError{FileErrorKind::InUse, static_cast<std::int32_t>(waited)}
                                                 : lastError();
  CloseHandle(mutex);
  return {OS_NO_HANDLE, error};
}

void winUnlock(OsHandle lock) {
  ReleaseMutex(toHandle(lock));
  CloseHandle(toHandle(lock));
}

bool winExists(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return false;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
}

FileStatus winReplace(const Text& from, const Text& to) {
  const std::wstring source = textToWide(from);
  const std::wstring target = textToWide(to);
  if (source.empty() || target.empty()) return {NO_PATH};
  constexpr DWORD KEPT = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & KEPT) != 0) {
    SetFileAttributesW(source.c_str(), attributes & KEPT);
  }
  // One rename that replaces the old file; write-through: done only once it
  // is on the disk.
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  // Refused while anyone holds the save open, if only to read it a moment:
  // access denied here means that too.
  const FileError error = lastError();
  if (error.code == ERROR_ACCESS_DENIED) return {{FileErrorKind::InUse, error.code}};
  return {error};
}

FileStatus winRenameNew(const Text& from, const Text& to) {
  const std::wstring source = textToWide(from);
  const std::wstring target = textToWide(to);
  if (source.empty() || target.empty()) return {NO_PATH};
  if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return {};  // fails when `to` exists
  return {lastError()};
}

FileStatus winRemove(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return {NO_PATH};
  if (DeleteFileW(wide.c_str())) return {};
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
  return {systemFileError(static_cast<std::int32_t>(error))};
}

FileResult<OsHandle> winOpenReadOnly(const Text& path) { return openWith(path, GENERIC_READ); }

FileStatus winMakeFolders(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return {NO_PATH};
  // Each folder on the way, from the first below the drive or share on.
  for (std::size_t slash = wide.find_first_of(L"\\/", 3); slash != std::wstring::npos;
       slash = wide.find_first_of(L"\\/", slash + 1)) {
    const std::wstring folder = wide.substr(0, slash);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      const FileError error = lastError();
      const DWORD attributes = GetFileAttributesW(folder.c_str());
      // A share's own name, or a folder this user may not create but that is there.
      if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (folder.rfind(L"\\\\", 0) == 0) continue;
        return {error};
      }
    }
  }
  return {};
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
// Decided on the long full path, as Windows decides it: a relative path, a
// \\?\ one or a short (8.3) spelling names the same folder.
Text winVirtualStorePath(const Text& path) {
  std::wstring wide = textToWide(path);
  if (wide.empty()) return {};
  std::wstring full(32768, L'\0');
  full.resize(GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  std::wstring longer(32768, L'\0');
  const DWORD n = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
  if (n > 0 && n < longer.size()) full = longer.substr(0, n);  // when the file is there to ask
  if (full.rfind(L"\\\\?\\", 0) == 0 && full.size() > 6 && full[5] == L':') full = full.substr(4);
  if (full.size() < 3 || full[1] != L':') return {};
  static const std::wstring virtualised[] = {knownFolder(FOLDERID_ProgramFiles), knownFolder(FOLDERID_ProgramFilesX86),
                                             knownFolder(FOLDERID_Windows), knownFolder(FOLDERID_ProgramData)};
  const bool inVirtualised = std::any_of(std::begin(virtualised), std::end(virtualised),
                                         [&](const std::wstring& folder) { return isInFolder(full, folder); });
  const std::wstring localAppData = knownFolder(FOLDERID_LocalAppData);
  if (!inVirtualised || localAppData.empty()) return {};
  return wideToText(localAppData + L"\\VirtualStore" + full.substr(2));
}

Text winRealPath(const Text& path) {
  HANDLE h = openForQuery(path);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::wstring real(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(h, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  if (n == 0 || n >= real.size()) return {};
  real.resize(n);
  // The answer comes as \\?\C:\... or \\?\UNC\server\...: the plain form,
  // where it is short enough for every function to take.
  if (real.size() < MAX_PATH + 4) {
    if (real.rfind(L"\\\\?\\UNC\\", 0) == 0) {
      real = L"\\\\" + real.substr(8);
    } else if (real.rfind(L"\\\\?\\", 0) == 0 && real.size() > 6 && real[5] == L':') {
      real = real.substr(4);
    }
  }
  return wideToText(real);
}

PathInfo winPathInfo(const Text& path) {
  const std::wstring wide = textToWide(path);
  if (wide.empty()) return {PathKind::None, 0};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
    return {missing ? PathKind::None : PathKind::Other, 0};
  }
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) {
    return {PathKind::Other, 0};
  }
  const auto written = static_cast<std::int64_t>(quad(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime));
  return {PathKind::File, (written - UNIX_EPOCH_IN_FILETIME) / 10000000};
}

FileStatus winNamesBeside(const Text& path, std::vector<Text>* rests) {
  const std::wstring wide = textToWide(path);
  const auto slash = wide.find_last_of(L"\\/");
  if (wide.empty() || slash == std::wstring::npos || slash + 1 >= wide.size()) return {{FileErrorKind::Invalid, 0}};
  const std::wstring name = wide.substr(slash + 1);
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW((wide.substr(0, slash + 1) + L"*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {lastError()};
  do {
    const std::wstring entry = found.cFileName;
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0) {
      rests->push_back(wideToText(entry.substr(name.size())));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return {};
}

// Split and joined in UTF-16: in GBK a '\\' byte can be the second half of
// a character.
Text winFolderOf(const Text& path) {
  const std::wstring wide = textToWide(path);
  const auto slash = wide.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  return wideToText(slash == 0 || (slash == 2 && wide[1] == L':') ? wide.substr(0, slash + 1) : wide.substr(0, slash));
}

Text winInFolder(const Text& folder, const Text& name) {
  std::wstring joined = textToWide(folder);
  if (!joined.empty() && joined.back() != L'\\' && joined.back() != L'/') joined += L'\\';
  for (wchar_t c : textToWide(name)) joined += c == L'/' ? L'\\' : c;
  return wideToText(joined);
}

Text winNameOf(const Text& path) {
  const std::wstring wide = textToWide(path);
  const auto slash = wide.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? path : wideToText(wide.substr(slash + 1));
}

std::uint32_t winProcessId() { return GetCurrentProcessId(); }

bool winProcessRunning(std::uint32_t processId) {
  if (processId == GetCurrentProcessId()) return true;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to open
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// The long full path, with no separator at its end: two spellings of one
// file or folder (relative, short 8.3 names, the \\?\ prefix) come out
// alike but for case.
std::wstring comparablePath(const std::wstring& path) {
  if (path.empty()) return {};
  std::wstring full(32768, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  std::wstring longer(32768, L'\0');
  const DWORD n = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
  if (n > 0 && n < longer.size()) full = longer.substr(0, n);
  if (full.rfind(L"\\\\?\\", 0) == 0 && full.size() > 6 && full[5] == L':') full = full.substr(4);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                            TRUE) == CSTR_EQUAL;
}

// The program file of a process; empty when it is not ours to ask.
std::wstring programFileOf(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return {};
  std::wstring image(32768, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  const bool got = QueryFullProcessImageNameW(process, 0, image.data(), &size) != 0;
  CloseHandle(process);
  image.resize(got ? size : 0);
  return image;
}

bool winProgramRunningIn(const Text& folder) {
  const std::wstring wanted = comparablePath(textToWide(folder));
  if (wanted.empty()) return false;
  std::wstring own(32768, L'\0');
  own.resize(GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
  own = comparablePath(own);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ProcessID == 0 || entry.th32ProcessID == GetCurrentProcessId()) continue;
    const std::wstring program = comparablePath(programFileOf(entry.th32ProcessID));
    const auto slash = program.find_last_of(L"\\/");
    if (slash == std::wstring::npos) continue;
    const std::wstring programFolder = program.substr(0, slash == 2 ? 3 : slash);  // a drive's root keeps its separator
    found = samePath(programFolder, wanted) && !samePath(program, own);
  }
  CloseHandle(snapshot);
  return found;
}

// A folder held for a run: a handle with read access (so that Windows
// weighs its sharing) that does not share delete, so nobody can move or
// rename the folder while the run writes in it. Paths in it need no other
// spelling: the folder stays where they name it.
FileResult<OsHandle> winHoldFolder(const Text& folder) {
  const std::wstring wide = textToWide(folder);
  if (wide.empty()) return {OS_NO_HANDLE, NO_PATH};
  HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {OS_NO_HANDLE, lastError()};
  return {reinterpret_cast<OsHandle>(h), {}};
}

void winReleaseFolder(OsHandle held) { CloseHandle(toHandle(held)); }

// Held without delete sharing, the folder stays where it was named.
Text winHeldFolderPath(OsHandle) { return {}; }

constexpr FileMethods WIN32_METHODS{winOpen,        winCreateNew,        winClose,    winSize,      winReadAt,
                                    winWriteAt,     winFlush,            winIdentity, winIdentityAt, winLock,
                                    winUnlock,      winExists,           winReplace,  winRenameNew, winRemove,
                                    winOpenReadOnly, winMakeFolders,     winVirtualStorePath, winRealPath,
                                    winPathInfo,    winNamesBeside,      winFolderOf, winInFolder,  winNameOf,
                                    winProcessId,   winProcessRunning,   winProgramRunningIn, winHoldFolder,
                                    winReleaseFolder, winHeldFolderPath};

}  // namespace

const FileMethods& systemFileMethods() { return WIN32_METHODS; }

FileError systemFileError(std::int32_t code) {
  for (const auto& known : ERROR_KINDS) {
    if (known.code == static_cast<DWORD>(code)) return {known.kind, code};
  }
  return {FileErrorKind::Other, code};
}
