#pragma once
// The engine's only access to files: a handle on one open file with one
// read/write position, and the operations on it. Failures are results: none
// from opening, -1 from length, false from writes, empty bytes from reads.
// Offsets and lengths are 32-bit: files of 2 GiB or more are not served
// (length gives -1 and nothing grows a file past that size).
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "bytes.h"
#include "text.h"

// The largest file the layer serves or makes.
constexpr std::int64_t MAX_FILE_SIZE = std::numeric_limits<std::int32_t>::max();

struct SaveFile {
  std::int32_t handle = 0;  // 0 is none
  explicit operator bool() const { return handle != 0; }
  friend bool operator==(SaveFile, SaveFile) = default;
};
constexpr SaveFile NO_SAVE_FILE{};

// Why an existing file could not be opened for writing.
enum class OpenFailure {
  None,
  NotFound,     // no such file, not a regular file, or no path
  NotWritable,  // held by another program without sharing
  Denied,       // read-only, or this user may not write it
};

// Opens an existing file for reading and writing; others may read, write,
// rename and delete it meanwhile. On failure says why in `failure`.
SaveFile openReadWrite(const Text& path, OpenFailure* failure = nullptr);
// Creates a new file (one of that name must not exist) for reading and writing.
SaveFile createNewFile(const Text& path);
void close(SaveFile file);
std::int32_t length(SaveFile file);
bool seekFromStart(SaveFile file, std::int32_t offset);
Bytes readBytes(SaveFile file, std::int32_t count);
bool writeBytes(SaveFile file, ByteSpan bytes);
// Pushes what was written through to the disk.
bool flushFile(SaveFile file);

// Reads the whole file from its start into `into` (resized to the file's
// length; its capacity is kept when large enough). False on an error, for a
// file of 2 GiB or more, and when the file changed its length while read.
// The position ends at the end of the file.
bool readWholeFile(SaveFile file, FileBytes& into);

enum class FileMatch { Same, Different, Unreadable };
// Whether the file holds exactly `expected`: the same length and every byte.
// Reads the file once, a block at a time. The position ends at the end of the
// file.
FileMatch matchFileContent(SaveFile file, ByteSpan expected);

// True when `path` names the file that `file` is open on.
bool isFileAt(SaveFile file, const Text& path);

// Puts the new file `source`, open as `sourcePath`, in the place of the file
// `target` at `targetPath`, in one step, keeping the target's attributes.
// `target` is closed first (Windows replaces no open file). On success
// `target` is the handle on the new file, at position 0, and `source` is gone;
// on failure `target` is closed and `source` is still open.
bool replaceFileWith(SaveFile target, const Text& targetPath, SaveFile source, const Text& sourcePath);

// The current position, or -1 for a handle that is not open. The engine
// itself never asks; tests do.
std::int32_t positionOf(SaveFile file);

bool fileExists(const Text& path);
// Gives the file `from` the new name `to`; fails when `to` exists.
bool renameNewFile(const Text& from, const Text& to);
// Deletes the file at `path`; true also when there was none.
bool removeFile(const Text& path);

// Where Windows keeps its copy of `path` for programs without a manifest
// (old games among them) when `path` lies in a folder that it virtualises:
// Program Files, Program Files (x86), the Windows folder, ProgramData. Their
// writes there go to the same path under the user's VirtualStore. Empty when
// the folder is not virtualised, and on systems without that rule.
Text virtualStorePathOf(const Text& path);

// The one temporary file beside a file, for a new save, a backup or a copy;
// a leftover of a run that was killed is removed by the next write.
Text tempPathFor(const Text& path);

// A new file at `path` (a leftover of that name is removed first) holding
// the pieces, flushed to the disk: open, or none when any step failed, and
// then nothing is left at `path`.
SaveFile writeNewFile(const Text& path, std::initializer_list<ByteSpan> pieces);

// `bytes` as the new file `path`, whole or absent: written to `temporary`,
// flushed, then renamed. Fails when `path` exists; no temporary file stays.
bool writeWholeNewFile(const Text& path, const Text& temporary, ByteSpan bytes);

// Copies the file `from` to the new file `to`, making the folders on the way.
// The copy is whole or absent: it is written under a temporary name, flushed,
// then renamed. Fails when `to` exists.
bool copyToNewFile(const Text& from, const Text& to);
