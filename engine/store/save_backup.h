#pragma once
// The day's backup of the open save, made from the bytes kept when it was
// read, before its first change of the day.
#include "store/stored_save.h"
#include "text/text.h"

enum class BackupResult { Made, NotDue, Failed };
// The day's backup of the kept bytes beside the save: .BAK<day>, or when a
// file of that name was made on another day, .BAK<day>-2, -3, ...; not due
// when one of them was made today. Whole or absent, never over another
// file; a name taken by a folder or anything but a file fails. `backupPath`
// gets the name made, or the one that could not be.
BackupResult backupSaveOnce(StoredSave& save, Text& backupPath);

// The bytes the player opened, kept beside the VirtualStore copy `file`
// under the first free name of today's series, with the copy's permission
// bits: the way back to the save they saw. `openedAs` gets the name made,
// or the one that could not be.
bool keepOpenedBytes(const StoredSave& save, const Text& file, Text& openedAs);
