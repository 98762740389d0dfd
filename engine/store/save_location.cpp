/*
 * Picks a save or its VirtualStore copy, and finds where a file, or a missing file's folder,
 * really lives.
 */
#include "store/save_location.h"

#include "files/save_file.h"

Text fileOfSave(const Text& path) {
  const Text store = virtualStorePathOf(path);
  if (store.empty() || !fileExists(store)) return path;
  const FileIdentity original = identityAt(path);
  const FileIdentity copy = identityAt(store);
  // A negative size on either side, or equal times, picks the copy.
  const bool originalNewer = original.size >= 0 && copy.size >= 0 && original.modified > copy.modified;
  return originalNewer ? path : store;
}

Text whereFileLives(const Text& path) {
  if (path.empty() || pathInfo(path).kind != PathKind::None) return realPathOf(path);
  const Text folder = realPathOf(folderOf(path));
  return folder.empty() ? Text() : inFolder(folder, nameOf(path));
}
