#pragma once
// What the OS tells of a file: which file a handle or a path reaches and the
// state it is in, and what is at a path. Shared by the file layer and the
// table of OS calls under it.
#include <cstdint>

// Which file a handle or a path reaches, and the state it is in: another
// file, or the same one written, grown or touched meanwhile, differs.
struct FileIdentity {
  std::uint64_t volume = 0;  // 0: not known (Wine, through a renamed file's handle)
  std::uint64_t indexHigh = 0, indexLow = 0;
  std::int64_t size = -1;    // -1: no identity could be had
  std::int64_t modified = 0; // last write, in the OS's units
  std::int64_t changed = 0;  // Linux: the inode's change time; 0 on Windows
  std::uint32_t links = 0;   // names the file has (hard links)
  std::int64_t writeTime = 0;  // the last write, in seconds since 1970
};

enum class PathKind { None, File, Other };  // Other: a folder, a link, a device, or not known
struct PathInfo {
  PathKind kind = PathKind::Other;
  std::int64_t modified = 0;  // seconds since 1970, for a file
};
