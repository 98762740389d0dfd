#pragma once
// Windows' VirtualStore, played by two folders: a file under the game's
// folder has its copy at the same place under the store's, and opening it in
// the game's folder fails as the test asks: AccessDenied refuses writing
// (reading works), InUse (held without sharing) refuses both. Installed for
// the object's lifetime.
#include "files/file_methods.h"
#include "test_files.h"

struct StandInVirtualStore {
  static inline Text gameFolder, storeFolder;
  static inline FileErrorKind gameFolderFails = FileErrorKind::None;  // None: it opens

  StandInVirtualStore(const fs::path& game, const fs::path& store) {
    gameFolder = pathText(game);
    storeFolder = pathText(store);
    gameFolderFails = FileErrorKind::None;
    methods = systemFileMethods();
    methods.open = open;
    methods.openReadOnly = openReadOnly;
    methods.virtualStorePath = storePath;
    setFileMethods(&methods);
  }
  ~StandInVirtualStore() { setFileMethods(nullptr); }
  StandInVirtualStore(const StandInVirtualStore&) = delete;
  StandInVirtualStore& operator=(const StandInVirtualStore&) = delete;

  static FileResult<OsHandle> open(const Text& path) {
    if (gameFolderFails != FileErrorKind::None && path.starts_with(gameFolder)) {
      return {OS_NO_HANDLE, {gameFolderFails, 0}};
    }
    return systemFileMethods().open(path);
  }
  static FileResult<OsHandle> openReadOnly(const Text& path) {
    if (gameFolderFails == FileErrorKind::InUse && path.starts_with(gameFolder)) {
      return {OS_NO_HANDLE, {gameFolderFails, 0}};
    }
    return systemFileMethods().openReadOnly(path);
  }
  static Text storePath(const Text& path) {
    return path.starts_with(gameFolder) ? storeFolder + path.substr(gameFolder.size()) : Text();
  }

  FileMethods methods{};
};
