// Files named by FolderItem objects: opened through CreateFileW where the
// system offers it, CreateFileA otherwise; sized; closed.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel32/kernel32.h"

namespace yenc {

// Decides, once at start-up, whether opens go through CreateFileW: only on
// the Windows NT family, and only when KERNEL32 exports it.
void DecideWideOpen();

// The CreateFileW that opens use, or none when they use CreateFileA.
k32::CreateFileWRoutine WideOpen();

// An open's outcome: the handle, or none and whether the system refused
// the name because a file of that name exists.
struct OpenedFile {
  k32::HANDLE handle;  // none when the open failed
  bool nameTaken;
};

// Opens the item's file: for reading with read sharing, or created new for
// writing with no sharing. Gives no handle when the file could not be opened
// (also when the host gives no path, or no UTF-16 form of it); what that
// means for the job is the caller's to say.
OpenedFile OpenFolderItemFile(void *item, bool forWriting);

// The size of an open file, from the two halves GetFileSize gives; none when
// the size could not be read.
std::optional<std::int64_t> ReadFileSize(k32::HANDLE file);

// Flushes the file first when asked; returns false when that flush failed.
bool CloseFile(k32::HANDLE file, bool flush);

}  // namespace yenc
