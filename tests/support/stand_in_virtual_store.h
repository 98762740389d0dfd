#pragma once
// Windows' VirtualStore, played by two folders: a file under the game's
// folder has its copy at the same place under the store's, and opening it in
// the game's folder fails as the test asks: Denied refuses writing (reading
// works), NotWritable (held without sharing) refuses both. Installed for the
// object's lifetime.
#include "files/file_methods.h"
#include "test_files.h"

struct StandInVirtualStore {
  static inline Text gameFolder, storeFolder;
  static inline OpenFailure gameFolderFails = OpenFailure::None;  // None: it opens

  StandInVirtualStore(const fs::path& game, const fs::path& store) {
    gameFolder = pathText(game);
    storeFolder = pathText(store);
    gameFolderFails = OpenFailure::None;
    methods = systemFileMethods();
    methods.open = open;
    methods.openReadOnly = openReadOnly;
    methods.virtualStorePath = storePath;
    setFileMethods(&methods);
  }
  ~StandInVirtualStore() { setFileMethods(nullptr); }
  StandInVirtualStore(const StandInVirtualStore&) = delete;
  StandInVirtualStore& operator=(const StandInVirtualStore&) = delete;

  static OsHandle open(const Text& path, OpenFailure* failure) {
    if (gameFolderFails != OpenFailure::None && path.starts_with(gameFolder)) {
      *failure = gameFolderFails;
      return OS_NO_HANDLE;
    }
    return systemFileMethods().open(path, failure);
  }
  static OsHandle openReadOnly(const Text& path, OpenFailure* failure) {
    if (gameFolderFails == OpenFailure::NotWritable && path.starts_with(gameFolder)) {
      *failure = gameFolderFails;
      return OS_NO_HANDLE;
    }
    return systemFileMethods().openReadOnly(path, failure);
  }
  static Text storePath(const Text& path) {
    return path.starts_with(gameFolder) ? storeFolder + path.substr(gameFolder.size()) : Text();
  }

  FileMethods methods{};
};
